/*
 * Picks a command by argv[1], parses the rest against that command's option table and calls its
 * function with the resulting Invocation. Help, version and bad usage are answered before that, so
 * a command runs only once its options and operand count have passed. Each value sits at the index
 * of its table entry, which is how the option readers find it. Operands and option values taken
 * from the command line point into argv and are not copied.
 */
#include "command/complain.h"
#include "command/options.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#ifndef KREL_VERSION
#define KREL_VERSION "unknown"
#endif

namespace {

// Stands outside the option tables because parseArguments answers it itself.
const char kHelpLine[] = "  -h, --help";

// The length is compared too, because `name` may run on into "=value". Abbreviations are not
// matched, and `index` is set only when an entry is found.
const OptionSpec* findOption(const CommandSpec& command, const char* name, size_t length,
                             size_t* index) {
  for (size_t i = 0; i < command.optionCount; ++i) {
    const char* known = command.options[i].name;
    if (std::strlen(known) == length && std::strncmp(known, name, length) == 0) {
      *index = i;
      return &command.options[i];
    }
  }
  return nullptr;
}

// The name of operand `index` as the arguments text spells it ("OUT").
std::string operandName(const CommandSpec& command, size_t index) {
  // For "[OPTIONS] IN OUT" and index 1, the loop skips [OPTIONS], counts IN as 0 and returns
  // "OUT". An optional "[OUT]" loses its brackets.
  std::string words = command.arguments;
  size_t seen = 0;
  for (size_t pos = 0; pos < words.size();) {
    size_t end = words.find(' ', pos);
    if (end == std::string::npos) end = words.size();
    std::string word = words.substr(pos, end - pos);
    pos = end + 1;
    if (word == "[OPTIONS]") continue;
    if (seen++ == index) {
      std::erase(word, '[');
      std::erase(word, ']');
      return word;
    }
  }
  return "operand";
}

void printCommandHelp(const CommandSpec& command) {
  std::printf("usage: krel-log %s %s\n%s\noptions:\n", command.name, command.arguments,
              command.description);
  for (size_t i = 0; i < command.optionCount; ++i) {
    const OptionSpec& option = command.options[i];
    std::string left = std::string("  ") + option.name;
    if (option.valueName != nullptr) left += std::string(" ") + option.valueName;
    // Pads the left part to 22 columns: "  --output FILE" has 15 and gets 7 spaces. A longer one
    // is not cut but pushes its help text to the right.
    std::printf("%-22s %s\n", left.c_str(), option.help);
  }
  std::printf("%-22s %s\n", kHelpLine, "print this help and exit");
}

void printToolHelp(const CommandSpec* const* commands, size_t count) {
  std::fputs(
      "usage: krel-log COMMAND [ARGUMENTS]\n"
      "       krel-log help [COMMAND] | --help | --version\n"
      "Looks into, writes and repairs the mailer's event log.\n"
      "\n"
      "commands:\n",
      stdout);
  for (size_t i = 0; i < count; ++i) {
    std::string left = std::string("  ") + commands[i]->name + " " + commands[i]->arguments;
    std::printf("%-30s %s\n", left.c_str(), commands[i]->summary);
  }
  std::fputs(
      "\n"
      "A file named - is standard input or output. 'krel-log help COMMAND' lists\n"
      "a command's options. Exit status: 0 success, 1 failure, 2 bad usage.\n",
      stdout);
}

// For errors found before a command is chosen, so no command name is passed on. `format` takes one
// string, `what`.
int toolUsageError(const char* format, const char* what) {
  complainOfUsage(nullptr, format, what);
  return 2;
}

const CommandSpec* findCommand(const CommandSpec* const* commands, size_t count,
                               const char* name) {
  for (size_t i = 0; i < count; ++i) {
    if (std::strcmp(commands[i]->name, name) == 0) return commands[i];
  }
  return nullptr;
}

// Parses a command's own arguments (argv[0] is its name). Returns -1 when
// the command is to run, else the exit status (after --help or an error).
int parseArguments(const CommandSpec& command, int argc, char** argv, Invocation* call) {
  call->command = &command;
  call->values.assign(command.optionCount, nullptr);
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // An empty argument is an operand too, since its first character is not '-'.
    if (optionsEnded || arg[0] != '-' || arg[1] == '\0') {
      call->operands.push_back(arg);
      continue;
    }
    if (std::strcmp(arg, "--") == 0) {
      optionsEnded = true;
      continue;
    }
    // Answered as soon as it is reached: an error earlier on the line wins, while later arguments
    // and missing operands no longer matter.
    if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
      printCommandHelp(command);
      // Buffered text may fail only when it is flushed, so the flush decides the status.
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    const char* equals = std::strchr(arg, '=');
    // For "--count=5" the name is the first 7 characters, and the value below starts after the
    // '='.
    size_t length = equals != nullptr ? static_cast<size_t>(equals - arg) : std::strlen(arg);
    size_t index = 0;
    // A single dash never reaches the table, so "-n" is an unknown option.
    const OptionSpec* option = arg[1] == '-' ? findOption(command, arg, length, &index) : nullptr;
    if (option == nullptr) {
      return usageError(command, "unknown option '%.*s'", static_cast<int>(length), arg);
    }
    if (option->valueName == nullptr) {
      if (equals != nullptr) return usageError(command, "%s takes no value", option->name);
      call->values[index] = "";
    } else if (equals != nullptr) {
      // "--count=" gives an empty text, which still counts as given; optionNumber then refuses it.
      call->values[index] = equals + 1;
    } else if (i + 1 < argc) {
      // Takes the next argument even if it starts with a dash: "--output --force" makes "--force"
      // the value and does not set the flag.
      call->values[index] = argv[++i];
    } else {
      return usageError(command, "%s needs a value", option->name);
    }
  }
  if (call->operands.size() < command.minOperands) {
    // The number of operands found is also the index of the first missing one: with one of two
    // given, index 1 names the second.
    return usageError(command, "missing %s", operandName(command, call->operands.size()).c_str());
  }
  if (call->operands.size() > command.maxOperands) {
    return usageError(command, "unexpected argument '%s'", call->operands[command.maxOperands]);
  }
  return -1;
}

const char* valueOf(const Invocation& call, size_t index) {
  // An index past the table reads as an option that was not given.
  return index < call.values.size() ? call.values[index] : nullptr;
}

}  // namespace

int usageError(const CommandSpec& command, const char* format, ...) {
  va_list args;
  va_start(args, format);
  complainWith(command.name, true, format, args);
  va_end(args);
  return 2;
}

bool optionGiven(const Invocation& call, size_t index) { return valueOf(call, index) != nullptr; }

const char* optionText(const Invocation& call, size_t index, const char* fallback) {
  const char* value = valueOf(call, index);
  return value != nullptr ? value : fallback;
}

bool optionNumber(const Invocation& call, size_t index, uint64_t min, uint64_t max,
                  uint64_t* value) {
  const char* text = valueOf(call, index);
  if (text == nullptr) return true;
  const char* name = call.command->options[index].name;
  const char* end = text + std::strlen(text);
  uint64_t number = 0;
  auto [ptr, ec] = std::from_chars(text, end, number);
  // from_chars accepts no sign, leading space or prefix here and reports overflow in `ec`; `ptr !=
  // end` refuses trailing text such as "10x". The result stays in `number` until it has passed, so
  // a refused text leaves `*value` alone.
  if (ec != std::errc() || ptr != end || ptr == text || number < min || number > max) {
    usageError(*call.command, "%s needs a number from %llu to %llu, not '%s'", name,
               static_cast<unsigned long long>(min), static_cast<unsigned long long>(max), text);
    return false;
  }
  *value = number;
  return true;
}

int runTool(const CommandSpec* const* commands, size_t count, int argc, char** argv) {
  if (argc < 2) return toolUsageError("%s", "missing command");
  const char* first = argv[1];
  if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0 ||
      (std::strcmp(first, "help") == 0 && argc == 2)) {
    printToolHelp(commands, count);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (std::strcmp(first, "--version") == 0) {
    std::printf("krel-log %s\n", KREL_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (std::strcmp(first, "help") == 0) {
    // "help" alone was answered above, so argv[2] exists here.
    if (argc > 3) return toolUsageError("unexpected argument '%s'", argv[3]);
    const CommandSpec* command = findCommand(commands, count, argv[2]);
    if (command == nullptr) return toolUsageError("unknown command '%s'", argv[2]);
    printCommandHelp(*command);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  const CommandSpec* command = findCommand(commands, count, first);
  if (command == nullptr) {
    return toolUsageError(first[0] == '-' ? "unknown option '%s'" : "unknown command '%s'",
                          first);
  }
  Invocation call;
  // The parser starts at the command's name: "krel-log dump LOG" becomes argc 2 with "dump" as its
  // argv[0].
  int status = parseArguments(*command, argc - 1, argv + 1, &call);
  if (status >= 0) return status;
  return command->run(call);
}
