// The plan of how a log is read: the rule of kAuto, the sample of the log's
// first bytes it looks at, and the ways tests force.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "log/log_format.h"
#include "log/read_plan.h"
#include "support/test_support.h"

namespace {

using namespace event;  // the record types, unqualified in the cases below

using namespace session_payload;  // the offsets inside a session's payload

// A session of address 2:5020/node.point (node 0 and point 0 with
// `zero`: all fields 0), or an event of another type.
void addRecord(std::string& log, uint8_t type, uint16_t node = 0, uint16_t point = 0,
               bool zero = false) {
  uint8_t bytes[kHeaderSize + kSessionSize] = {};
  writeU32(bytes, 1797940800);
  bytes[4] = type;
  if (type == Incoming || type == Outgoing) {
    uint8_t* p = bytes + kHeaderSize;
    writeU16(p + kZone, zero ? 0 : 2);
    writeU16(p + kNet, zero ? 0 : 5020);
    writeU16(p + kNode, node);
    writeU16(p + kPoint, point);
  }
  log.append(reinterpret_cast<const char*>(bytes), kHeaderSize + payloadSize(type));
}

std::string sessionsOf(int addresses, int rounds) {
  std::string log;
  for (int round = 0; round < rounds; ++round) {
    for (int a = 0; a < addresses; ++a) {
      addRecord(log, a % 2 ? Incoming : Outgoing, static_cast<uint16_t>(a % 1000),
                static_cast<uint16_t>(a / 1000));
      addRecord(log, Dial);
    }
  }
  return log;
}

bool samePlan(const ReadPlan& a, const ReadPlan& b) {
  return a.ring == b.ring && a.nodeThreads == b.nodeThreads;
}

std::string planText(const ReadPlan& plan) {
  return plan.ring ? "ring, " + std::to_string(plan.nodeThreads) + " node threads" : "one thread";
}

}  // namespace

TEST(ReadPlan, AutoRuleByLogSizeProcessorsAndAddresses) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  struct Case {
    bool regular;
    uint64_t size;
    long processors;
    long idle;
    int addresses;
    ReadPlan plan;
  };
  const Case cases[] = {
      {true, 4 * kMiB - 1, 16, 16, 5000, {false, 0}},  // small
      {false, 400 * kMiB, 16, 16, 5000, {false, 0}},   // a FIFO, say
      {true, 400 * kMiB, 1, 1, 5000, {false, 0}},
      {true, 400 * kMiB, 2, 2, 5000, {false, 0}},      // the ring alone never pays
      {true, 4 * kMiB, 3, 3, 10, {true, 1}},
      {true, 4 * kMiB, 3, 3, 5000, {true, 1}},          // no processor for a second
      {true, 400 * kMiB, 4, 4, 5000, {true, 2}},
      {true, 400 * kMiB, 16, 16, 0, {true, 2}},
      {true, 400 * kMiB, 16, 16, 1023, {true, 2}},
      {true, 400 * kMiB, 16, 16, 1024, {true, 3}},
      {true, 400 * kMiB, 256, 256, 16000, {true, 3}},
      // Other work on the processors: fewer node threads, or none.
      {true, 400 * kMiB, 16, 4, 16000, {true, 2}},
      {true, 400 * kMiB, 16, 3, 10, {true, 1}},
      {true, 400 * kMiB, 16, 2, 16000, {false, 0}},
      {true, 400 * kMiB, 16, 0, 16000, {false, 0}},
  };
  for (const Case& c : cases) {
    const ReadPlan plan = autoPlan(c.regular, c.size, c.processors, c.idle, c.addresses);
    EXPECT_TRUE(samePlan(plan, c.plan))
        << (c.regular ? "" : "not regular, ") << c.size << " bytes, " << c.processors
        << " processors, " << c.idle << " idle, " << c.addresses << " addresses: " << planText(plan) << ", expected "
        << planText(c.plan);
  }
}

// The sample counts the distinct addresses of the sessions that lie
// wholly within its bytes, up to the count asked for, and leaves the file's
// offset where it was.
TEST(ReadPlan, SampleCountsTheAddressesOfItsWholeSessions) {
  TempDir dir;
  std::string log = sessionsOf(1500, 3);  // 3 rounds of 1,500 sessions and dials
  // 10 addresses over more than the 256 KiB read at a time, then an 11th.
  std::string lateAddress = sessionsOf(10, 400);
  addRecord(lateAddress, Incoming, 999, 9);
  std::string zeroAddress;
  addRecord(zeroAddress, Incoming, 0, 0, true);
  addRecord(zeroAddress, Mark);
  addRecord(zeroAddress, Outgoing, 0, 0, true);
  addRecord(zeroAddress, ByteMark);
  struct Case {
    const char* name;
    std::string log;
    uint64_t bytes;
    int enough;
    int count;
  };
  const size_t sessionBytes = kHeaderSize + kSessionSize;
  const size_t pairBytes = sessionBytes + kHeaderSize + payloadSize(Dial);
  const Case cases[] = {
      {"all of the log", log, 1 << 30, 1024, 1024},
      {"all of the log, up to 5000", log, 1 << 30, 5000, 1024},  // never past 1,024
      {"up to 700", log, 1 << 30, 700, 700},
      {"ten pairs", log, 10 * pairBytes, 1024, 10},
      {"a session cut at the end", log, 10 * pairBytes + sessionBytes - 1, 1024, 10},
      {"a session whole at the end", log, 10 * pairBytes + sessionBytes, 1024, 11},
      {"a round again", sessionsOf(300, 20), 1 << 30, 1024, 300},
      {"1,000 pairs", log, 1000 * pairBytes, 1024, 1000},
      {"a new address after the first piece read", lateAddress, 1 << 30, 1024, 11},
      {"the same, the last session cut", lateAddress, lateAddress.size() - 1, 1024, 10},
      {"address 0:0/0.0", zeroAddress, 1 << 30, 1024, 1},
      {"no sessions", std::string(5, '\0'), 1 << 30, 1024, 0},
      {"empty", "", 1 << 30, 1024, 0},
      {"nothing asked for", log, 1 << 30, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir.file("sample.log"), c.log);
    const int fd = open(dir.file("sample.log").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const off_t at = std::min<off_t>(static_cast<off_t>(c.log.size()), 123);
    ASSERT_EQ(lseek(fd, at, SEEK_SET), at);
    EXPECT_EQ(countSampleAddresses(fd, c.bytes, c.enough), c.count);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), at);
    close(fd);
  }
}

// The ways tests force read alike on any number of processors: only kAuto
// looks at them.
TEST(ReadPlan, ForcedWaysDependOnTheLogAlone) {
  TempDir dir;
  writeFile(dir.file("few.log"), sessionsOf(10, 3));
  writeFile(dir.file("many.log"), sessionsOf(1100, 1));
  struct Case {
    const char* log;
    ReadAhead readAhead;
    ReadTuning tuning;
    ReadPlan plan;
  };
  const Case cases[] = {
      {"many.log", ReadAhead::kOff, {0, 3}, {false, 0}},
      {"many.log", ReadAhead::kOn, {7, 3}, {true, 0}},
      {"few.log", ReadAhead::kShared, {}, {true, 2}},
      {"many.log", ReadAhead::kShared, {}, {true, 3}},
      {"few.log", ReadAhead::kShared, {0, 3}, {true, 3}},
      {"few.log", ReadAhead::kShared, {0, 9}, {true, 6}},  // at most kMaxNodeThreads
      {"few.log", ReadAhead::kAuto, {0, 3}, {false, 0}},   // small: one thread anyway
      {"many.log", ReadAhead::kAuto, {}, {false, 0}},
  };
  for (const Case& c : cases) {
    const int fd = open(dir.file(c.log).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    struct stat info;
    ASSERT_EQ(fstat(fd, &info), 0);
    const ReadPlan plan = planReading(fd, info, c.readAhead, c.tuning);
    EXPECT_TRUE(samePlan(plan, c.plan))
        << c.log << ", way " << static_cast<int>(c.readAhead) << ", node threads "
        << c.tuning.nodeThreads << ": " << planText(plan) << ", expected " << planText(c.plan);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
    close(fd);
  }
}
