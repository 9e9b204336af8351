// The settings this installer runs with: the record the builder wrote into it, or the defaults
// when it carries none. Read once at start-up, before any window is made.
#pragma once

#include <string>

#include "format/installer_settings.h"

namespace szybki::app {

// Reads the record from the installer's own file; without one the defaults stay. False when the
// record is damaged: the installer then ends as on damaged data.
bool LoadProgramSettings();

const InstallerSettings& ProgramSettings();

// The title as UTF-16, from the settings' code page (not the machine's).
std::wstring ProgramTitleWide();
// The program's folder with its backslash ("KESTRIX\"), ANSI as paths are.
std::string ProgramFolderPart();
// The links' file extension, ".pif" or ".lnk".
const char* ProgramLinkExtension();

}  // namespace szybki::app
