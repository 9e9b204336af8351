// The packager's settings for one installer: which program it installs and how. The builder
// writes them into the installer; an installer that carries none uses the defaults below, which
// are the program this stub was first made for. Texts are in the installer's ANSI code page.
#pragma once

#include <cstdint>
#include <string>

namespace szybki {

// The uninstaller's file name in the program's folder, which no packed file may take.
inline constexpr const char* UninstallerName = "Odinstaluj.exe";

// The links' file extension: ".pif" as the installer has always written them, or the modern ".lnk".
enum class LinkExtension : uint8_t { Pif, Lnk };

struct InstallerSettings {
  std::string title = "Vantorel";   // the program's name in the dialog's texts and the links' name
  std::string exe = "KESTRIX.EXE";  // the links' target, a packed file relative to the target folder
  std::string folder = "KESTRIX";   // the folder proposed under Program Files, one name
  LinkExtension links = LinkExtension::Pif;
  // After a successful install, also write the uninstaller into the program's folder and register
  // the program with Windows' list of installed programs, with these two optional texts.
  bool uninstaller = false;
  std::string version;
  std::string publisher;
  uint16_t codePage = 1250;  // the code page of every text here and of the payload's names

  bool operator==(const InstallerSettings&) const = default;
};

}  // namespace szybki
