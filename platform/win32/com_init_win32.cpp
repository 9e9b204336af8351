// CoInitialize / CoUninitialize for the thread that runs the dialog.
#include <objbase.h>

#include "platform/com_init.h"

namespace szybki {

void InitializeCom() { static_cast<void>(CoInitialize(nullptr)); }
void UninitializeCom() { CoUninitialize(); }

}  // namespace szybki
