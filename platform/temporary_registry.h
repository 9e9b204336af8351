// The native backends' side of the interrupt clean-up (platform/interrupt.h): a fixed table of the
// temporary files this process created and has neither renamed nor removed yet.
#pragma once

#include <string>

namespace szybki {

// Null until InstallInterruptCleanup sets them, so a program without the clean-up (the installer
// stub) carries none of it.
#ifdef _WIN32
extern void (*RememberTemporary)(const std::string& path);
extern void (*ForgetTemporary)(const std::string& path);
#else
// By the folder's descriptor and the file's name in it, as unlinkat takes them. Remembered before
// the file is created (a slot, or -1 when none is free) and told the outcome after, so that an
// interrupt between the two waits for it rather than leave the file behind.
extern int (*RememberTemporary)(int folderFd, const std::string& name);
extern void (*TemporaryCreated)(int slot, bool created);
extern void (*ForgetTemporary)(int folderFd, const std::string& name);
#endif

}  // namespace szybki
