// std::exit after COM is released: static destructors and atexit handlers still run, unlike
// ExitProcess, which the fatal boxes use.
#include "app/program_end.h"

#include <cstdlib>

#include "platform/com_init.h"

namespace szybki::app {

void EndProgram(int exitCode) {
  UninitializeCom();
  std::exit(exitCode);
}

}  // namespace szybki::app
