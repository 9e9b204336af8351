// What szybki prints, and the installer's names as this system shows and stores them: names in
// the installer's code page become UTF-8 (and on Windows, UTF-16 or the console's code page on
// the way out, platform/console.h), error messages mixing the two are shown whole.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <string_view>

#include "cli/exit_code.h"
#include "extract/payload_reader.h"
#include "platform/error.h"

namespace szybki::cli {

// The --codepage option of a command: the installer's names are in this ANSI code page. With
// `recordedFirst` (the reading commands) an installer's settings record names the code page when
// the option is not given, so the help shows no fixed default.
void AddCodePageOption(CLI::App& command, int& codePage, bool recordedFirst = false);

// CLI11's ExistingFile for the UTF-8 arguments szybki takes on every system.
CLI::Validator ExistingFile();

// A thread count of at least 1, said in words: CLI11's PositiveNumber names its range with the
// largest double in full, 300 digits.
CLI::Validator ThreadCount();

class InstallerNames final : public EntryNameMapper {
 public:
  explicit InstallerNames(int codePage) : codePage_(codePage) {}
  int CodePage() const { return codePage_; }
  // The file's name on this machine, UTF-8.
  std::string LocalName(std::string_view stored) const override;
  // For a person to read: UTF-8, a control character (a byte the code page leaves undefined) as \xNN.
  std::string Shown(std::string_view stored) const;

 private:
  int codePage_;
};

void Print(const std::string& utf8);
// "szybki: " before each line of the message; entry names in it shown in the code page's letters.
void PrintError(const std::string& message, int codePage);
void PrintWarning(const std::string& utf8);
// Prints the error; returns its exit code (ExitCodeFor).
int Failed(const Error& error, int codePage);

}  // namespace szybki::cli
