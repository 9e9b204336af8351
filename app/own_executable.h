// The path of the running installer's own .exe: where its settings and its payload are read from.
#pragma once

#include <string>

namespace szybki::app {

// In UTF-8, the installer's path encoding, whatever the machine's code page.
std::string OwnExecutablePath();

}  // namespace szybki::app
