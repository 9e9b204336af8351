// The settings this installer runs with: the record the builder wrote into it, or the defaults
// when it carries none. Read once at start-up, before any window is made.
#pragma once

#include "format/installer_settings.h"

namespace szybki::app {

const InstallerSettings& ProgramSettings();

}  // namespace szybki::app
