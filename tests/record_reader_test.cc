// Reading a file's records through one buffer: every whole record is
// visited once at its place in the file, and what follows the last whole
// one is kept, whatever the buffer's size and wherever the file is cut.
// And the records themselves: what the encoders write decodes to what they
// were given, for every type code.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "log/record_reader.h"
#include "support/test_support.h"

namespace {

using namespace event;  // the record types, unqualified in the cases below

// Records of every size in turn, with their starts.
std::string sampleLog(std::vector<uint64_t>* starts) {
  const uint8_t types[] = {Incoming, Answer, Mark, ByteMark, Outgoing, 9, Dial};
  std::string log;
  for (int i = 0; i < 40; ++i) {
    const uint8_t type = types[i % 7];
    starts->push_back(log.size());
    std::string record(recordSize(type), '\0');
    for (size_t b = 0; b < record.size(); ++b) record[b] = static_cast<char>(i * 7 + b);
    record[4] = static_cast<char>(type);
    log += record;
  }
  return log;
}

struct Visit {
  uint64_t offset;
  uint8_t type;
};

TEST(RecordReader, VisitsEveryWholeRecordAtItsPlaceAndKeepsTheCut) {
  std::vector<uint64_t> starts;
  const std::string log = sampleLog(&starts);
  TempDir dir;
  for (size_t capacity : {kLongestRecord, size_t{100}, size_t{4096}}) {
    for (size_t size = 0; size <= log.size(); size += 13) {
      SCOPED_TRACE(std::to_string(size) + " bytes through " + std::to_string(capacity));
      writeFile(dir.file("log"), log.substr(0, size));
      const int fd = open(dir.file("log").c_str(), O_RDONLY);
      ASSERT_GE(fd, 0);
      RecordReader reader;
      openRecordReader(reader, fd, capacity);
      std::vector<Visit> visits;
      const ReadEnd end = readAndVisit(reader, [&](const LogRecord& record, const uint8_t* at,
                                                  uint64_t offset) {
        EXPECT_EQ(std::memcmp(at, log.data() + offset, recordSize(record.type)), 0);
        visits.push_back({offset, record.type});
        return true;
      });
      close(fd);
      EXPECT_EQ(end, ReadEnd::kEndOfFile);
      size_t whole = 0;
      while (whole < starts.size() && starts[whole] + recordSize(static_cast<uint8_t>(log[starts[whole] + 4])) <= size) {
        ++whole;
      }
      ASSERT_EQ(visits.size(), whole);
      for (size_t i = 0; i < whole; ++i) {
        EXPECT_EQ(visits[i].offset, starts[i]);
        EXPECT_EQ(visits[i].type, static_cast<uint8_t>(log[starts[i] + 4]));
      }
      const uint64_t front = whole < starts.size() ? std::min<uint64_t>(starts[whole], size) : size;
      EXPECT_EQ(reader.front, front);
      ASSERT_EQ(reader.used, size - front);
      EXPECT_EQ(std::memcmp(reader.buffer.get(), log.data() + front, reader.used), 0);
      EXPECT_EQ(readOffset(reader), size);
    }
  }
}

TEST(RecordReader, AVisitStopsTheReadingAndAReadErrorEndsIt) {
  std::vector<uint64_t> starts;
  const std::string log = sampleLog(&starts);
  TempDir dir;
  writeFile(dir.file("log"), log);
  int fd = open(dir.file("log").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  RecordReader reader;
  openRecordReader(reader, fd, 100);
  int visited = 0;
  EXPECT_EQ(readAndVisit(reader, [&](const LogRecord&, const uint8_t*, uint64_t) { return ++visited < 5; }),
            ReadEnd::kStopped);
  EXPECT_EQ(visited, 5);
  close(fd);
  // A folder opens but cannot be read.
  fd = open(dir.path().c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  openRecordReader(reader, fd, 100);
  EXPECT_EQ(readAndVisit(reader, [&](const LogRecord&, const uint8_t*, uint64_t) { return true; }),
            ReadEnd::kReadError);
  close(fd);
}

// A walk of a range, with pread: from a record's start to the first record
// at or after `stop`, or to the last whole one before `size`, the offsets
// counting from the file's start; the file's own offset does not move.
TEST(RecordReader, WalksARangeToItsStop) {
  std::vector<uint64_t> starts;
  const std::string log = sampleLog(&starts);
  TempDir dir;
  writeFile(dir.file("log"), log);
  const int fd = open(dir.file("log").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  struct Case {
    uint64_t from, stop, size;
    size_t first, last;  // the records walked, [first, last)
    uint64_t end;
  };
  const uint64_t whole = log.size();
  const Case cases[] = {
      {starts[3], starts[6], whole, 3, 6, starts[6]},          // stops on a start
      {starts[3], starts[6] - 1, whole, 3, 6, starts[6]},      // the record across the stop too
      {starts[3], starts[3], whole, 3, 3, starts[3]},          // nothing before the stop
      {starts[0], whole + 100, starts[5] + 2, 0, 5, starts[5]},  // a record cut by the size
  };
  for (const Case& c : cases) {
    for (const size_t capacity : {kLongestRecord, size_t{4096}}) {
      SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.stop) + ", buffer " +
                   std::to_string(capacity));
      std::vector<uint64_t> offsets;
      const RangeEnd end = walkRange(
          fd, c.from, c.stop, c.size, capacity,
          [&](const uint8_t* p, const uint8_t* limit, const uint8_t* stop, uint64_t offset) {
            return walkRecordsBefore(p, limit, stop, [&](const LogRecord&, const uint8_t* at) {
              offsets.push_back(offset + static_cast<uint64_t>(at - p));
              return true;
            });
          });
      EXPECT_FALSE(end.failed);
      EXPECT_EQ(end.offset, c.end);
      EXPECT_EQ(offsets, std::vector<uint64_t>(starts.begin() + static_cast<long>(c.first),
                                               starts.begin() + static_cast<long>(c.last)));
    }
  }
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
  close(fd);
}

// Every type code, encoded and decoded again: as the last record of a
// buffer (decodeRecord's bounded reads) and with the longest record's
// bytes behind it (the reads in reach, masked).
TEST(RecordLayout, EveryTypeDecodesToWhatItsEncoderWasGiven) {
  SessionInfo session;
  session.zone = 2;
  session.net = 5020;
  session.node = 65535;
  session.point = 7;
  session.duration = 600;
  forEachSessionField(kSessionCounters, [&, n = 0u](const SessionField<uint32_t>& field) mutable {
    session.*field.member = 0xF0000000u + ++n;  // each its own
  });
  const uint32_t start = 0xFEDCBA98u;
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    const uint8_t type = static_cast<uint8_t>(code);
    uint8_t bytes[2 * kLongestRecord];
    std::memset(bytes, 0xAA, sizeof bytes);
    const uint8_t* end = isSession(type)        ? encodeSessionRecord(bytes, start, type, session)
                         : type == ByteMark     ? encodeByteMark(bytes, start, 0x5C)
                                                : encodeRecord(bytes, start, type, 0x01020304u);
    ASSERT_EQ(static_cast<size_t>(end - bytes), recordSize(type));
    const uint32_t duration = isSession(type) ? session.duration
                              : type == Mark || type == ByteMark ? 0
                                                                 : 0x01020304u;
    for (const uint8_t* limit : {end, static_cast<const uint8_t*>(bytes + sizeof bytes)}) {
      LogRecord record;
      ASSERT_EQ(decodeRecord(bytes, limit, &record), end);
      EXPECT_EQ(record.type, type);
      EXPECT_EQ(record.start, start);
      EXPECT_EQ(record.duration, duration);
      EXPECT_EQ(record.key, isSession(type) ? 0x0007FFFF139C0002ull : 0u);
      EXPECT_EQ(record.payload, bytes + kHeaderSize);
    }
    if (type == ByteMark) {
      EXPECT_EQ(bytes[kHeaderSize], 0x5C);
    }
    if (!isSession(type)) continue;
    const SessionInfo back = decodeSession(bytes + kHeaderSize);
    EXPECT_EQ(std::memcmp(&back, &session, sizeof session), 0);
    uint8_t reserved[kSessionReservedSize];
    readSessionReserved(bytes + kHeaderSize, reserved);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reserved), sizeof reserved),
              std::string(kSessionReservedSize, '\0'));
  }
}

}  // namespace
