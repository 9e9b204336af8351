// The command line and the console of the `szybki` program, in UTF-8 on every system: the
// arguments as the user typed them, and text written so that the console shows it right (UTF-8
// on POSIX; on Windows UTF-16 to a console, the console's output code page to a file or pipe).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace szybki {

// argv in UTF-8. On Windows it is read again from the wide command line: the C run time's argv is
// in the ANSI code page, which may not have the letters of a name the user typed.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

enum class ConsoleStream { Out, Err };

void WriteConsoleText(ConsoleStream stream, std::string_view utf8);

// True when the stream is a terminal (a console window on Windows), where progress is drawn.
bool IsTerminal(ConsoleStream stream);

}  // namespace szybki
