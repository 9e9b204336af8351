// The exit code of `szybki` for a command that failed: it follows the error's kind.
#pragma once

#include "platform/error.h"

namespace szybki::cli {

// 2 when the caller asked for something impossible (wrong usage), 1 for everything else:
// damaged, unsafe or unsupported input, the file system, memory.
inline int ExitCodeFor(const Error& error) { return error.kind == ErrorKind::Usage ? 2 : 1; }

}  // namespace szybki::cli
