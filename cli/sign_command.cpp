#include "cli/sign_command.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>

#include "pack/dir_walk.h"

namespace szybki::cli {
namespace {

constexpr std::string_view FilePlaceholder = "{file}";

std::vector<std::string> WithPath(std::vector<std::string> words, const std::string& path) {
  for (std::string& word : words) {
    for (size_t at = word.find(FilePlaceholder); at != std::string::npos;
         at = word.find(FilePlaceholder, at + path.size()))
      word.replace(at, FilePlaceholder.size(), path);
  }
  return words;
}

Error CommandFailed(const std::string& program, const std::string& why) {
  return Error{ErrorKind::Io, "the signing command " + program + " " + why};
}

#ifdef _WIN32
// One argument as the C run time's parser reads it back: quoted, backslashes before a quote doubled.
void AppendQuoted(std::wstring& line, const std::wstring& word) {
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

Result<int> Run(const std::vector<std::string>& words) {
  std::wstring line;
  for (const std::string& word : words) {
    if (!line.empty()) line += L' ';
    AppendQuoted(line, PathFromUtf8(word).wstring());
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return std::unexpected(
        CommandFailed(words[0], "could not be started (error " + std::to_string(GetLastError()) + ")"));
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}
#else
// The exit code, or 128 + the signal that ended it, as a shell shows it; 127 when it could not be
// started.
Result<int> Run(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0)
    return std::unexpected(CommandFailed(words[0], std::string("could not be started: ") + std::strerror(errno)));
  if (child == 0) {
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR)
      return std::unexpected(CommandFailed(words[0], std::string("was lost: ") + std::strerror(errno)));
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
#endif

}  // namespace

Result<std::vector<std::string>> SplitSignCommand(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (char c : command) {
    if (quote != 0) {
      if (c == quote)
        quote = 0;
      else
        word += c;
    } else if (c == '\'' || c == '"') {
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
  Result<int> code = Run(WithPath(words, path));
  if (!code) return std::unexpected(code.error());
  if (*code == 0) return {};
  return std::unexpected(CommandFailed(words[0], "failed on " + path + " with exit code " + std::to_string(*code) +
                                                     (*code == 127 ? " (not found, or not a program?)" : "")));
}

}  // namespace szybki::cli
