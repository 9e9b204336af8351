// The settings this installer runs with: the record the builder wrote into it, or the defaults
// when it carries none. Read once at start-up, before any window is made.
#pragma once

#include "format/installer_settings.h"

namespace szybki::app {

// Reads the record from the installer's own file; without a valid one the defaults stay.
void LoadProgramSettings();

const InstallerSettings& ProgramSettings();

}  // namespace szybki::app
