// Must compile: the same reading with the name that the table holds.
#include <iterator>

#include "command/options.h"

constexpr OptionSpec kOptions[] = {
    {"--force", nullptr, "replace an existing OUT"},
};

bool forced(const Invocation& call) {
  return optionGiven(call, optionIndex(kOptions, "--force"));
}
