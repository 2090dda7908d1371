// The command line of krel-log: one table entry per command, one parser for
// all of them, and the usage, help and version texts.
//
// How a command joins the tool:
//   1. In its own file, define its options (constexpr, before the code that
//      reads them) and its `CommandSpec`:
//        constexpr OptionSpec kFooOptions[] = {
//            {"--count", "N", "how many (default 10)"},
//            {"--force", nullptr, "replace an existing OUT"},  // a flag
//        };
//        extern const CommandSpec kFooCommand = {
//            "foo", "[OPTIONS] IN OUT", 2, 2,
//            "write what IN holds to OUT",                   // command list
//            "Writes what IN holds to OUT; OUT - is standard output.\n",
//            kFooOptions, std::size(kFooOptions), fooCommand};
//   2. Declare `extern const CommandSpec kFooCommand;` in its room's header
//      (logs/log_commands.h, say) and add `&kFooCommand` to kCommands in
//      front/main.cc, in the order of the help. The command returns the
//      exit status: 0 success, 1 failure, 2 bad usage.
//   3. `fooCommand(const Invocation& call)` finds its operands in
//      `call.operands` and reads options by their index in the table,
//      optionIndex(kFooOptions, "--count"), with optionGiven, optionText and
//      optionNumber; a name that the table does not hold does not compile.
//      The parser has already answered --help and refused unknown options
//      and a wrong number of operands.
//
// The conventions that every command thereby follows: `--opt N` and
// `--opt=N` alike; a flag takes no value; the last of a repeated option
// wins; "--" ends the options; "-" is an operand (standard input or output,
// as the command says); `-h` and `--help` print the command's help on
// standard output and exit 0; a usage error prints
// "krel-log CMD: what\nTry 'krel-log CMD --help' for more information.\n"
// on standard error and exits 2. Other failures exit 1 with a message on
// standard error: "krel-log CMD: " and what failed, naming the file; a
// wrong line of compose's text as "krel-log: TEXT:LINE: what"; and for
// export and html, krel's own message of the run that failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct Invocation;

struct OptionSpec {
  const char* name;       // "--records"
  const char* valueName;  // "N" for an option with a value, nullptr for a flag
  const char* help;       // one line for the command's help
};

struct CommandSpec {
  const char* name;          // "synth"
  const char* arguments;     // "[OPTIONS] OUT": operands in upper case, optional ones in []
  size_t minOperands;
  size_t maxOperands;
  const char* summary;       // one line for the list of commands
  const char* description;   // the help's text after the usage line, each line ending in \n
  const OptionSpec* options;
  size_t optionCount;
  int (*run)(const Invocation& call);  // returns the exit status
};

// A parsed command line: the operands in order and the value of each entry
// of the command's option table (nullptr when not given, "" for a flag that
// was given).
struct Invocation {
  const CommandSpec* command = nullptr;
  std::vector<const char*> operands;
  std::vector<const char*> values;  // one per entry of the option table
};

// Runs krel-log with its whole argv: dispatches to the command named by
// argv[1], or answers --help, -h, help [COMMAND] and --version itself.
// Returns the exit status.
int runTool(const CommandSpec* const* commands, size_t count, int argc, char** argv);

// Declared only, and not constexpr: optionIndex reaching it does not compile.
void optionNotInTable();

// The index of option `name` in a command's table, computed by the
// compiler: a name that the table does not hold is a compile error.
template <size_t N>
consteval size_t optionIndex(const OptionSpec (&options)[N], std::string_view name) {
  for (size_t i = 0; i < N; ++i) {
    if (name == options[i].name) return i;
  }
  optionNotInTable();
  return N;
}

// Each reads the option at `index` (optionIndex) of the command's table.
bool optionGiven(const Invocation& call, size_t index);
// The value of an option with a value, or `fallback` when it was not given.
const char* optionText(const Invocation& call, size_t index, const char* fallback);
// Reads the decimal value of the option into `value` when it was given
// (else leaves `value` alone). Returns false after a usage error message
// when the value is not a number from `min` to `max`.
bool optionNumber(const Invocation& call, size_t index, uint64_t min, uint64_t max,
                  uint64_t* value);

// Prints "krel-log CMD: <printf text>" and the hint to --help on standard
// error; returns 2, the status of bad usage.
int usageError(const CommandSpec& command, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
