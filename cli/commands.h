// The subcommands of `szybki`. Each Add* registers its subcommands on the app; a subcommand's
// callback leaves the process exit code in exitCode (0 done, 1 failed, 2 wrong usage). Usage
// errors are CLI11's, or a library's Usage error, and end with 2.
#pragma once

#include <CLI/CLI.hpp>

namespace szybki::cli {

void AddReadCommands(CLI::App& app, int& exitCode);  // list, verify, extract
void AddPackCommands(CLI::App& app, int& exitCode);  // pack, to-lzh
void AddInitCommand(CLI::App& app, int& exitCode);   // init

}  // namespace szybki::cli
