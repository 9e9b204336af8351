// The path of the running installer's own .exe: where its settings and its payload are read from.
#pragma once

#include <string>

namespace szybki::app {

// In the ANSI code page, as the module's file name is given.
std::string OwnExecutablePath();

}  // namespace szybki::app
