// The packager's signing command (`pack --sign 'COMMAND ... {file} ...'`): run without a shell on
// the uninstaller an installer will carry and on the finished installer, each signed in place.
#pragma once

#include <string>
#include <vector>

#include "platform/error.h"

namespace szybki::cli {

// The command's words: separated by spaces or tabs, grouped by single or double quotes (which are
// removed; no other escapes). A Usage error for an unclosed quote, an empty command, or one
// without {file}.
Result<std::vector<std::string>> SplitSignCommand(const std::string& command);

// Runs the words with every {file} replaced by `path` (one argument, whatever it holds) and waits
// for the end: an error naming the command and its exit code unless it ends with 0.
Status RunSignCommand(const std::vector<std::string>& words, const std::string& path);

}  // namespace szybki::cli
