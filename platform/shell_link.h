// The shell link object behind one seam: what the shortcut writer sets in a link and where it
// saves it. On Win32 it is the shell's COM object (IShellLinkW with IPersistFile); tests use a
// recorder (testing/fake_shell_link.h). Texts are 8-bit in the path encoding (platform/file_system.h:
// UTF-8 in the installer and szybki), converted to UTF-16 for the shell.
#pragma once

#include <memory>
#include <string>

#include "platform/error.h"

namespace szybki {

// One link object, holding its interfaces until it is destroyed, which releases them
// (IPersistFile, IShellLinkW, IUnknown, in that order). Results of the calls are not reported:
// the shell decides what it accepts.
class ShellLink {
 public:
  virtual ~ShellLink() = default;
  virtual void SetArguments(const std::string& arguments) = 0;
  virtual void SetPath(const std::string& path) = 0;
  virtual void SetWorkingDirectory(const std::string& folder) = 0;
  // remember false: the object does not take the file as its current file.
  virtual void Save(const std::u16string& fileName, bool remember) = 0;
};

class ShellLinkFactory {
 public:
  virtual ~ShellLinkFactory() = default;
  // A new link object; an error with a readable message when the shell cannot make one or it
  // lacks an interface (on POSIX, always).
  virtual Result<std::unique_ptr<ShellLink>> Create() = 0;
};

ShellLinkFactory& NativeShellLinkFactory();

// A link file name from the path encoding of this moment to UTF-16, as Save takes it. On POSIX
// each byte becomes the code unit of the same number.
std::u16string NativeToUtf16(const std::string& text);

// A text of a given Windows code page to UTF-16, whatever the ANSI code page of this moment; 0 is
// the path encoding. A code page this
// Windows lacks is taken as the ANSI one. On POSIX each byte becomes the code unit of the same number.
std::u16string CodePageToUtf16(const std::string& text, unsigned codePage);

}  // namespace szybki
