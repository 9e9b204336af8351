// The settings this installer runs with: the record the builder wrote into it, or the defaults
// when it carries none. Read once at start-up, before any window is made.
//
// The installer's stored names and texts are 8-bit in the code page its record names (an
// installer without a record, an earlier builder's, in the machine's ANSI code page, as it always
// read them). The installer converts each of them once to UTF-8, its path encoding, and reaches
// Windows through the W functions only, so names install exactly on a machine of any code page.
#pragma once

#include <string>

#include "extract/payload_reader.h"
#include "format/installer_settings.h"

namespace szybki::app {

// Reads the record from the installer's own file; without one the defaults stay. False when the record is damaged: the
// installer then ends as on damaged data.
bool LoadProgramSettings();

// The settings with every text in UTF-8; codePage is that of the stored bytes.
const InstallerSettings& ProgramSettings();

// The title as UTF-16.
std::wstring ProgramTitleWide();
// The program's folder with its backslash ("KESTRIX\\"), UTF-8 as paths are.
std::string ProgramFolderPart();
// The links' file extension, ".pif" or ".lnk".
const char* ProgramLinkExtension();

// The payload's stored names as UTF-8 (the names of its files on this machine).
const EntryNameMapper& StoredNames();
// An uninstall list's texts written by an earlier installer, in the machine's ANSI code page.
const EntryNameMapper& AnsiNames();

}  // namespace szybki::app
