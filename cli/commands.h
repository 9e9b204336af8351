// The subcommands of `szybki`. Each Add* registers its subcommands on the app; a subcommand's
// callback leaves the process exit code in exitCode (0 done, 1 failed). Usage errors are CLI11's
// and end with 2.
#pragma once

#include <CLI/CLI.hpp>

namespace szybki::cli {

void AddReadCommands(CLI::App& app, int& exitCode);  // list, verify, extract
void AddPackCommands(CLI::App& app, int& exitCode);  // pack, to-lzh

}  // namespace szybki::cli
