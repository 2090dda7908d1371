// krel-log synth [OPTIONS] OUT: a synthetic log of a busy station.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>

#include "logs/log_commands.h"
#include "log/log_format.h"
#include "command/output.h"
#include "run/output_buffer.h"
#include "time/system_time.h"

namespace {

struct SynthOptions {
  uint64_t records = 100000;
  uint32_t nodes = 50;
  uint32_t days = 7;
  uint64_t end = 0;
  bool endNow = true;  // --end now (or not given): the clock's time
  uint64_t seed = 1;
  const char* out = nullptr;
};

// xorshift64*: fast and good enough for traffic figures.
struct Random {
  uint64_t state;
  uint64_t next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 2685821657736338717ull;
  }
  uint32_t below(uint32_t bound) {
    return bound == 0 ? 0 : static_cast<uint32_t>((next() >> 32) % bound);
  }
};

// Distinct address number i of the station's links: nets of up to 100 nodes
// spread over four zones, with a share of points.
void addressOf(uint32_t i, uint16_t out[4]) {
  uint32_t net = i / 100;
  out[0] = static_cast<uint16_t>(1 + net % 4);
  out[1] = static_cast<uint16_t>(100 + net);
  out[2] = static_cast<uint16_t>(1 + i % 100);
  out[3] = static_cast<uint16_t>(i % 7 == 3 ? 1 + i % 13 : 0);
}

constexpr OptionSpec kSynthOptions[] = {
    {"--records", "N", "number of records (default 100000)"},
    {"--nodes", "N", "distinct remote nodes, 1 to 16382 (default 50)"},
    {"--days", "N", "length of the span in days, 1 to 49000 (default 7)"},
    {"--end", "EPOCH|now", "end of the span, seconds since 1970 UTC (default now)"},
    {"--seed", "N", "seed of the pseudo-random figures (default 1)"},
    {"--force", nullptr, "replace an existing OUT (a regular file)"},
};

// Reads the options into `options`; returns false after a usage error.
bool readOptions(const Invocation& call, SynthOptions* options) {
  constexpr size_t kEnd = optionIndex(kSynthOptions, "--end");
  uint64_t nodes = options->nodes;
  uint64_t days = options->days;
  const char* end = optionText(call, kEnd, "now");
  options->endNow = std::strcmp(end, "now") == 0;
  if (!options->endNow && !optionNumber(call, kEnd, 0, UINT32_MAX, &options->end)) {
    return false;
  }
  if (!optionNumber(call, optionIndex(kSynthOptions, "--records"), 0, UINT64_MAX,
                    &options->records) ||
      !optionNumber(call, optionIndex(kSynthOptions, "--nodes"), 1, 16382, &nodes) ||
      !optionNumber(call, optionIndex(kSynthOptions, "--days"), 1, 49000, &days) ||
      !optionNumber(call, optionIndex(kSynthOptions, "--seed"), 0, UINT64_MAX, &options->seed)) {
    return false;
  }
  options->nodes = static_cast<uint32_t>(nodes);
  options->days = static_cast<uint32_t>(days);
  options->out = call.operands[0];
  return true;
}

// The records go out through one output buffer, each encoded in place.
struct Writer {
  OutputBuffer buffer;

  // Room for one record of `size` bytes, which the caller fills.
  uint8_t* reserve(size_t size) {
    auto* p = reinterpret_cast<uint8_t*>(outputRoom(buffer, size));
    buffer.used += size;
    return p;
  }
  void flush() { flushOutput(buffer); }
};

void writeDuration(Writer& w, uint32_t time, uint8_t type, uint32_t duration) {
  encodeRecord(w.reserve(recordSize(type)), time, type, duration);
}

void writeSession(Writer& w, Random& rng, const SynthOptions& o, uint32_t time,
                  uint8_t type, uint32_t duration) {
  // Busy links are few: square the draw so low numbers come up more often.
  uint32_t draw = rng.below(o.nodes);
  uint32_t index = static_cast<uint32_t>(static_cast<uint64_t>(draw) * draw / o.nodes);
  if (rng.below(4) == 0) index = draw;  // and every link shows up now and then
  uint16_t address[4];
  addressOf(index, address);
  SessionInfo s;
  s.zone = address[0];
  s.net = address[1];
  s.node = address[2];
  s.point = address[3];
  s.duration = duration;
  bool hub = index < 3;
  // Bytes: a little netmail, more echomail (most for the hubs), files now
  // and then; drawn in this order.
  uint32_t scale = hub ? 1500000 : 150000;
  s.sentMail = rng.below(scale / 30);
  s.recvMail = rng.below(scale / 30);
  s.sentEcho = rng.below(scale);
  s.recvEcho = rng.below(scale);
  s.sentFiles = rng.below(8) == 0 ? rng.below(scale * 4) : 0;
  s.recvFiles = rng.below(6) == 0 ? rng.below(scale * 4) : 0;
  encodeSessionRecord(w.reserve(recordSize(type)), time, type, s);
}

// The station's one line: every event that holds it (an answered call and
// the session it leads to, a dial, a session, a terminal, BBS or external
// period) starts after the one before it has ended, and a pause of a few
// seconds (the modem hanging up) follows each. Where the records are too
// dense for events of their natural lengths, lengths and pauses shrink in
// proportion, so that the events fill about half of the span and never run
// past its end. An event lasts at least a second while the records are
// kFineStep or more apart; closer than that, a whole second each would
// take more than the line has and push the records to the span's end, so
// the line keeps its events' ends to the 1/65536 second and a record's
// duration is the whole seconds between its start and its end (often 0).
struct Event {
  uint32_t start;
  uint32_t duration;
};

struct Line {
  uint64_t free;   // when the line is free again, in 1/65536 seconds
  uint64_t last;   // time of the last record written, in seconds
  uint64_t end;    // end of the span, in seconds
  uint64_t step;   // the records' mean distance, in 1/65536 seconds
  bool owesPause = false;  // the last event is to be followed by a pause

  // Mean natural length of the events per record, in seconds.
  static constexpr uint64_t kMeanBusy = 150;
  // The closest mean distance of records, 1.5 seconds, at which every
  // event may last a whole second: about 1.15 seconds of each record's
  // distance then go to the event and its pause.
  static constexpr uint64_t kFineStep = 3 << 15;

  // `natural` seconds scaled down to the records' density.
  uint64_t scaled(uint64_t natural, uint64_t unit) const {
    const uint64_t room = step / 2;
    const uint64_t full = kMeanBusy << 16;
    return room >= full ? natural * unit : natural * unit * room / full;
  }
  // An event of `natural` seconds that starts at `clock` (1/65536 seconds)
  // or, when the line is still taken then, as soon as it is free. Without
  // `pause`, the next event follows at once (an answered call's session).
  Event take(uint64_t clock, uint32_t natural, bool pause = true) {
    if (step < kFineStep) return takeFine(clock, natural, pause);
    uint64_t at = clock > free ? clock : free;
    uint64_t t = at >> 16;
    if (t < last) t = last;
    if (t > end) t = end;
    uint64_t duration = scaled(natural, 1);
    if (duration == 0 && natural != 0 && t < end) duration = 1;
    if (duration > end - t) duration = end - t;
    free = (t + duration) << 16;
    last = t;
    owesPause = pause;
    return {static_cast<uint32_t>(t), static_cast<uint32_t>(duration)};
  }
  // take for records closer than kFineStep: the event ends to the 1/65536
  // second, and its record holds the whole seconds up to that end.
  Event takeFine(uint64_t clock, uint32_t natural, bool pause) {
    uint64_t at = clock > free ? clock : free;
    if (at < last << 16) at = last << 16;
    if (at > end << 16) at = end << 16;
    uint64_t until = at + scaled(natural, 1 << 16);
    if (until > end << 16) until = end << 16;
    free = until;
    last = at >> 16;
    owesPause = pause;
    return {static_cast<uint32_t>(last), static_cast<uint32_t>((until >> 16) - last)};
  }
  // A mark, which does not hold the line, at `clock` or after the last
  // record.
  uint32_t mark(uint64_t clock) {
    uint64_t t = clock >> 16;
    if (t < last) t = last;
    if (t > end) t = end;
    last = t;
    return static_cast<uint32_t>(t);
  }
  // The pause after an event, unless its follower comes at once.
  void pause(Random& rng) {
    if (!owesPause) return;
    free += scaled(5 + rng.below(55), 1 << 16);
    owesPause = false;
  }
};

// The densest log synth writes: records a second of the span, on average.
constexpr uint64_t kMostASecond = 256;

// The events of a duration alone, by the rolls (of 1000) that draw them
// after the sessions and answers: their type and how long they last,
// `least` seconds and up to `spread` - 1 more.
struct TimedEvent {
  uint32_t rollBelow;
  uint8_t type;
  uint32_t least;
  uint32_t spread;
};
constexpr TimedEvent kTimedEvents[] = {
    {940, event::Dial, 10, 50},
    {955, event::Terminal, 60, 600},
    {970, event::BBS, 120, 900},
    {985, event::External, 30, 1200},
};

// The timed event that `roll` (at least 820) draws, or null past them.
const TimedEvent* timedEventOf(uint32_t roll) {
  for (const TimedEvent& timed : kTimedEvents) {
    if (roll < timed.rollBelow) return &timed;
  }
  return nullptr;
}

int synthCommand(const Invocation& call) {
  SynthOptions o;
  if (!readOptions(call, &o)) return 2;
  uint64_t end = o.endNow ? uint64_t{currentMoment()} : o.end;
  uint64_t span = static_cast<uint64_t>(o.days) * 86400;
  uint64_t start = end > span ? end - span : 0;
  span = end - start;
  // The records' times step by a mean distance kept in 1/65536 seconds;
  // more than kMostASecond records a second would lose more than 1/256 of
  // the span to that rounding (and a span of 0 seconds holds none).
  if (o.records > span * kMostASecond) {
    return usageError(*call.command,
                      "%llu records in a span of %llu seconds are more than %llu a second; "
                      "give fewer --records, more --days or a later --end",
                      static_cast<unsigned long long>(o.records),
                      static_cast<unsigned long long>(span),
                      static_cast<unsigned long long>(kMostASecond));
  }

  Writer w;
  OutputFile out;
  OutputRules rules;
  rules.force = optionGiven(call, optionIndex(kSynthOptions, "--force"));
  if (!openOutput("synth", o.out, rules, &out)) return 1;
  w.buffer.stream = out.stream;
  Random rng{o.seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull};
  // Records are spread evenly over the span, with a little jitter, and keep
  // increasing as a mailer writes them. Times are kept in 1/65536 seconds
  // so that many records may share a second.
  uint64_t step = o.records == 0 ? 0 : (span << 16) / o.records;
  uint64_t clock = start << 16;
  Line line{start << 16, start, end, step};
  for (uint64_t n = 0; n < o.records; ++n) {
    clock += step == 0 ? 0 : step / 2 + (rng.next() % (step + 1));
    uint32_t roll = rng.below(1000);
    if (roll < 380) {
      Event e = line.take(clock, 20 + rng.below(280));
      writeSession(w, rng, o, e.start, event::Incoming, e.duration);
    } else if (roll < 700) {
      Event e = line.take(clock, 20 + rng.below(280));
      writeSession(w, rng, o, e.start, event::Outgoing, e.duration);
    } else if (roll < 820) {
      // Most answered calls turn into an incoming session right away.
      bool session = rng.below(10) < 8 && n + 1 < o.records;
      Event answer = line.take(clock, 5 + rng.below(40), !session);
      writeDuration(w, answer.start, event::Answer, answer.duration);
      if (session) {
        ++n;
        clock += step;  // the session takes the next record's place in time
        Event e = line.take(0, 20 + rng.below(280));
        writeSession(w, rng, o, e.start, event::Incoming, e.duration);
      }
    } else if (const TimedEvent* timed = timedEventOf(roll)) {
      Event e = line.take(clock, timed->least + rng.below(timed->spread));
      writeDuration(w, e.start, timed->type, e.duration);
    } else if (roll < 993) {
      encodeRecord(w.reserve(recordSize(event::Mark)), line.mark(clock), event::Mark, 0);
    } else {
      const uint32_t at = line.mark(clock);
      encodeByteMark(w.reserve(recordSize(event::ByteMark)), at,
                     static_cast<uint8_t>(rng.below(256)));
    }
    line.pause(rng);
  }
  w.flush();
  // A failed write leaves the stream's error set: commit reports it and
  // removes the temporary file.
  return commitOutput(&out) && !w.buffer.failed ? 0 : 1;
}

}  // namespace

const CommandSpec kSynthCommand = {
    "synth",
    "[OPTIONS] OUT",
    1,
    1,
    "write a synthetic log of a busy station to OUT",
    "Writes a synthetic log of a busy station to OUT (OUT - is standard output):\n"
    "sessions, answered calls, dials, terminal, BBS and external periods and\n"
    "marks, in increasing time order over the span. The same options with a\n"
    "fixed --end give the same log. OUT is written beside it first and renamed\n"
    "into place when it is whole.\n",
    kSynthOptions,
    std::size(kSynthOptions),
    synthCommand,
};
