/*
 * Everything shown to the user ends here as UTF-8 passed to WriteConsoleText: Print writes to
 * standard output, the error and warning functions to standard error. Stored names take two routes
 * through the same code page: LocalName converts a name whole, while Shown escapes whatever a
 * terminal could act on. The option helpers check arguments during CLI11's parse, where an empty
 * string from a validator means accepted.
 */
#include "cli/console_text.h"

#include <algorithm>
#include <filesystem>

#include "format/codepage.h"
#include "pack/dir_walk.h"
#include "platform/console.h"
#include "platform/escaped_byte.h"

namespace szybki::cli {

void AddCodePageOption(CLI::App& command, int& codePage, bool recordedFirst) {
  if (recordedFirst) {
    // With no default_val on this path, the variable itself has to hold the fallback before
    // parsing.
    codePage = DefaultCodePage;
    command
        .add_option("--codepage", codePage,
                    "ANSI code page of the installer's names (1250, 1251 or 1252); without it the one the "
                    "installer's settings record names, else " +
                        std::to_string(DefaultCodePage))
        ->check(CLI::IsMember({1250, 1251, 1252}));
    return;
  }
  command.add_option("--codepage", codePage, "ANSI code page of the installer's names (1250, 1251 or 1252)")
      ->check(CLI::IsMember({1250, 1251, 1252}))
      ->default_val(DefaultCodePage);
}

CLI::Validator ExistingFile() {
  return CLI::Validator(
      [](std::string& path) -> std::string {
        std::error_code error;
        // The error_code overload keeps a failed lookup from throwing out of the parse.
        const std::filesystem::file_status status = std::filesystem::status(PathFromUtf8(path), error);
        if (!std::filesystem::exists(status)) return "File does not exist: " + path;
        if (std::filesystem::is_directory(status)) return "File is actually a directory: " + path;
        return {};
      },
      "FILE");
}

CLI::Validator ThreadCount() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        long long count = 0;
        // The cast refuses text that is no whole number; 0 and -2 convert but fail the range
        // check.
        if (CLI::detail::lexical_cast(text, count) && count >= 1) return {};
        return "\"" + text + "\" is not a number of threads: give 1 or more (1: one at a time)";
      },
      "N");
}

std::string InstallerNames::LocalName(std::string_view stored) const { return CodePageToUtf8(stored, codePage_); }

std::string InstallerNames::Shown(std::string_view stored) const {
  // Printable ASCII is the same in every code page's lower half: most names are that whole, and
  // are taken in one piece (verify and list show every name of the archive).
  const auto plain = std::find_if(stored.begin(), stored.end(), [](char c) {
    const auto byte = static_cast<uint8_t>(c);
    return byte < 0x20 || byte >= 0x7F;
  });
  std::string shown(stored.begin(), plain);
  if (plain == stored.end()) return shown;
  shown.reserve(stored.size());
  // Only the rest, from the first byte outside printable ASCII, goes byte by byte: in 1250,
  // "a\xB9b" keeps "a" from above, then adds "ą" and "b".
  for (char c : stored.substr(static_cast<size_t>(plain - stored.begin()))) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte >= 0x20 && byte < 0x7F) {  // the same in every code page's lower half: most names, whole
      shown += c;
      continue;
    }
    const std::string utf8 = CodePageToUtf8(std::string_view(&c, 1), codePage_);
    // In UTF-8, C2 80 to C2 9F are the control characters U+0080 to U+009F; C2 A0, the no-break
    // space, is already text and stays as it is.
    const bool control =
        byte < 0x20 || byte == 0x7F || (utf8.size() == 2 && utf8[0] == '\xC2' && static_cast<uint8_t>(utf8[1]) < 0xA0);
    if (control) {
      AppendEscapedByte(shown, byte);
    } else {
      shown += utf8;
    }
  }
  return shown;
}

void Print(const std::string& utf8) { WriteConsoleText(ConsoleStream::Out, utf8); }

void PrintError(const std::string& message, int codePage) {
  std::string text;
  size_t start = 0;
  // "a\nb" gives two prefixed lines, an empty message one bare prefix, and a trailing newline one
  // more bare prefix.
  for (;;) {
    const size_t end = message.find('\n', start);
    text += "szybki: " + message.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  WriteConsoleText(ConsoleStream::Err, MixedTextToUtf8(text, codePage));
}

void PrintWarning(const std::string& utf8) { WriteConsoleText(ConsoleStream::Err, "szybki: warning: " + utf8 + "\n"); }

int Failed(const Error& error, int codePage) {
  PrintError(error.message, codePage);
  return ExitCodeFor(error);
}

}  // namespace szybki::cli
