// Running another program and waiting for its end, for the builder's signing command: the words
// given as its arguments, no shell in between.
#pragma once

#include <string>
#include <vector>

#include "platform/error.h"

namespace szybki {

// Runs words[0] (searched for as the system searches for programs) with the words as its
// arguments, each one argument whatever it holds, and returns its exit code: on POSIX 128 + the
// signal that ended it, 127 when it could not be started. An Io error when it cannot be run at all.
Result<int> RunProgram(const std::vector<std::string>& words);

}  // namespace szybki
