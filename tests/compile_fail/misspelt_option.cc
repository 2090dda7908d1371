// Must not compile: an option that the command's table does not hold.
#include <iterator>

#include "command/options.h"

constexpr OptionSpec kOptions[] = {
    {"--force", nullptr, "replace an existing OUT"},
};

bool forced(const Invocation& call) {
  return optionGiven(call, optionIndex(kOptions, "--forse"));
}
