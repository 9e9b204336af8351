// The POSIX console: arguments and file names are bytes, UTF-8 on the systems we serve.
#include <unistd.h>

#include <cstdio>

#include "platform/console.h"

namespace szybki {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void WriteConsoleText(ConsoleStream stream, std::string_view utf8) {
  FILE* file = stream == ConsoleStream::Out ? stdout : stderr;
  std::fwrite(utf8.data(), 1, utf8.size(), file);
  std::fflush(file);
}

bool IsTerminal(ConsoleStream stream) { return isatty(stream == ConsoleStream::Out ? 1 : 2) != 0; }

}  // namespace szybki
