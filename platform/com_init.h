// COM for the program's one thread: initialised once at start-up, before the dialog is created,
// and uninitialised at the normal end. The shortcut writer relies on it and never does either.
#pragma once

namespace szybki {

// A single-threaded apartment (CoInitialize with no argument); its result is not examined,
// since a thread that already has COM keeps working.
void InitializeCom();
void UninitializeCom();

}  // namespace szybki
