/*
 * Turns a signing command into words and runs them on one file. SplitSignCommand reports an error
 * unless there is at least one word and a {file} in one of them; RunSignCommand relies on the
 * first of these, since it names words[0] in its error. The path goes in only after splitting, so
 * spaces or quotes in it never break an argument apart.
 */
#include "cli/sign_command.h"

#include "platform/process.h"

namespace szybki::cli {
namespace {

constexpr std::string_view FilePlaceholder = "{file}";

// Takes the words by value, so the caller's list keeps its placeholders for the next file.
std::vector<std::string> WithPath(std::vector<std::string> words, const std::string& path) {
  for (std::string& word : words) {
    // The search resumes after the inserted path. A path that itself holds "{file}" would
    // otherwise be replaced without end.
    for (size_t at = word.find(FilePlaceholder); at != std::string::npos;
         at = word.find(FilePlaceholder, at + path.size()))
      word.replace(at, FilePlaceholder.size(), path);
  }
  return words;
}

Error CommandFailed(const std::string& program, const std::string& why) {
  return Error{ErrorKind::Io, "the signing command " + program + " " + why};
}

}  // namespace

Result<std::vector<std::string>> SplitSignCommand(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  // Kept apart from word.empty() so that a quoted empty argument counts: `a "" b` gives three
  // words.
  bool inWord = false;
  char quote = 0;
  for (char c : command) {
    if (quote != 0) {
      if (c == quote)
        quote = 0;
      else
        word += c;
    } else if (c == '\'' || c == '"') {
      // A quote may open inside a word: `/d:"a b"` becomes the one word `/d:a b`.
      quote = c;
      inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quote != 0) return Fail(ErrorKind::Usage, "a quote (" + std::string(1, quote) + ") is not closed");
  if (inWord) words.push_back(std::move(word));
  if (words.empty()) return Fail(ErrorKind::Usage, "the command is empty");
  bool placeholder = false;
  for (const std::string& w : words) placeholder = placeholder || w.find(FilePlaceholder) != std::string::npos;
  if (!placeholder) return Fail(ErrorKind::Usage, "the command has no {file}, which stands for the file to sign");
  return words;
}

Status RunSignCommand(const std::vector<std::string>& words, const std::string& path) {
  Result<int> code = RunProgram(WithPath(words, path));
  if (!code) return Fail(ErrorKind::Io, "the signing command " + code.error().message);
  if (*code == 0) return {};
  return std::unexpected(CommandFailed(words[0], "failed on " + path + " with exit code " + std::to_string(*code) +
                                                     (*code == 127 ? " (not found, or not a program?)" : "")));
}

}  // namespace szybki::cli
