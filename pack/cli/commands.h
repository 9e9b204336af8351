// The subcommands of `szybki`. Each Add* registers its subcommands on the app; a subcommand's
// callback leaves the process exit code in exitCode (0 done, 1 failed, 2 wrong usage). Usage
// errors are CLI11's, or a library's Usage error, and end with 2.
#pragma once

#include <CLI/CLI.hpp>

#include "platform/error.h"

namespace szybki::cli {

// The exit code of a command that failed with this error: 2 when the caller asked for something
// impossible, 1 for everything else (damaged, unsafe or unsupported input, I/O, memory).
inline int ExitCodeFor(const Error& error) { return error.kind == ErrorKind::Usage ? 2 : 1; }

void AddReadCommands(CLI::App& app, int& exitCode);  // list, verify, extract
void AddPackCommands(CLI::App& app, int& exitCode);  // pack, to-lzh

}  // namespace szybki::cli
