// The installer's command line at start-up: nothing on it is the dialog, as always; /? lists the
// switches; /S installs without any window or box and ends with the exit code of
// install/silent_install.h; anything else is refused, in a box listing the switches (or, with /S on
// the line, silently) and exit code 2.
#pragma once

namespace szybki::app {

// Returns only when the dialog is to be shown; otherwise the program ends here.
void RunCommandLine();

}  // namespace szybki::app
