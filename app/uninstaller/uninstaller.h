// Odinstaluj.exe, a program of its own that the installer carries and writes out byte for byte
// (format/uninstaller_image.h), with the install's uninstall list beside it in Odinstaluj.dat
// (format/uninstall_list.h). It asks (unless /S), removes what the install wrote
// (install/uninstall_plan.h), hands the removal of its own file to a copy of itself in the
// temporary folder, says what it did (unless /S) and ends.
//
// The uninstaller of an install registered for every user (HKLM) that runs without an
// administrator's rights starts itself again with them (Windows asks the user) and ends with that
// run's exit code; refused, it ends with 1, as after No.
//
// Exit codes: 0 removed; 1 the user answered No; 2 refused: the list is missing or damaged, or the command
// line malformed; 3 something the install wrote could not be removed (named in the box).
//
// The copy in the temporary folder (the second run) is opened for deletion on close and started
// with that handle and the first run's process handle inherited; it waits for the first run to
// end, removes Odinstaluj.exe and the folders that are then empty, and ends, whereupon Windows
// deletes the copy: nothing is left in the temporary folder.
#pragma once

namespace szybki::app {

// Whether this process runs with an administrator's rights: the install then registers the
// program for every user (HKLM), and the uninstaller of such an install asks for them again.
bool RunsElevated();

// Runs the uninstaller and ends the process.
[[noreturn]] void RunUninstaller();

}  // namespace szybki::app
