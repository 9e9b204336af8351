// The native backends' side of the interrupt clean-up (platform/interrupt.h): a fixed table of the
// temporary files this process created and has neither renamed nor removed yet.
#pragma once

#include <string>

namespace szybki {

#ifdef _WIN32
void RememberTemporary(const std::string& path);
void ForgetTemporary(const std::string& path);
#else
// By the folder's descriptor and the file's name in it, as unlinkat takes them.
void RememberTemporary(int folderFd, const std::string& name);
void ForgetTemporary(int folderFd, const std::string& name);
#endif

}  // namespace szybki
