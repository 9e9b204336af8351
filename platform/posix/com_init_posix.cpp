// POSIX has no COM: nothing to set up or tear down.
#include "platform/com_init.h"

namespace szybki {

void InitializeCom() {}
void UninitializeCom() {}

}  // namespace szybki
