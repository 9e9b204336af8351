// Clean-up when the command line is interrupted (SIGINT, SIGTERM; Ctrl-C, Ctrl-Break or closing
// the Windows console): the temporary files this process created and has not yet renamed or
// removed are removed, the progress line is ended, and the process ends as interrupted (on POSIX
// by the same signal, so the shell sees 128 + its number).
//
// The native file systems note every file they create exclusively (Folder::CreateExclusiveIn)
// here and forget it when it is renamed or removed. Storage is fixed, so the handler neither
// allocates nor locks; a file that finds no free slot is simply not removed on interrupt.
// SIGKILL leaves a temporary file at worst, never a damaged final one.
#pragma once

namespace szybki {

// Installs the handlers; the `szybki` program calls it once at start. The installer stub does not.
void InstallInterruptCleanup();

// A line without its newline is on standard error (a progress bar): an interrupt ends it first.
void NoteProgressLine(bool open);

}  // namespace szybki
