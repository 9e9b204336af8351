// Starts the program an installed link names, as the user's click would (its target, in its
// working folder), and ends with that program's exit code: usage e2e_run_link TITLE. The link is
// the Start Menu's TITLE.pif. Exit 100 + n when the link or its program cannot be reached.
// e2e_run_link --forget TITLE removes that link, so that no earlier run's link answers.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/e2e/shell_state.h"

int main(int argc, char** argv) {
  const bool forget = argc == 3 && std::string(argv[1]) == "--forget";
  if (argc != 2 && !forget) {
    std::fprintf(stderr, "usage: e2e_run_link [--forget] TITLE\n");
    return 100;
  }
  CoInitialize(nullptr);
  const std::string programs = szybki::e2e::ShellFolder("Programs");
  const std::string linkPath = programs + "\\" + argv[argc - 1] + ".pif";
  if (forget) {
    DeleteFileA(linkPath.c_str());
    return szybki::e2e::FileExists(linkPath) ? 103 : 0;
  }
  const auto link = szybki::e2e::ReadLink(linkPath);
  if (!link) {
    std::fprintf(stderr, "e2e_run_link: %s is not a readable link\n", linkPath.c_str());
    return 101;
  }
  std::printf("%s -> %s (in %s)\n", linkPath.c_str(), link->path.c_str(), link->workingDirectory.c_str());
  std::string commandLine = "\"" + link->path + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(link->path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      link->workingDirectory.empty() ? nullptr : link->workingDirectory.c_str(), &startup, &process)) {
    std::fprintf(stderr, "e2e_run_link: cannot start %s (error %lu)\n", link->path.c_str(), GetLastError());
    return 102;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}
