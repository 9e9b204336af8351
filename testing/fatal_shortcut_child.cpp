// The fatal end of CreateShortcut in a process of its own: no shell folder is known (an empty
// registry), so it shows "Niestabilność SYSTEMU!" in a "Błąd!" box and the process ends with
// exit code 0. Returning at all is a fault, told apart by exit code 7.
#include "platform/com_init.h"
#include "platform/file_system.h"
#include "platform/shell_link.h"
#include "shell/fatal_error.h"
#include "shell/shortcut.h"
#include "testing/memory_registry.h"

int main() {
  szybki::InitializeCom();
  szybki::testing::MemoryRegistry noFolders;
  szybki::FatalErrorBox fatal("Błąd!");
  const szybki::ShortcutSeams seams{szybki::NativeShellLinkFactory(), noFolders, szybki::NativeFileSystem(), fatal,
                                    "Niestabilność SYSTEMU!"};
  static_cast<void>(
      szybki::CreateShortcut(szybki::LinkFolder::ProgramsMenu, "C:\\KESTRIX\\KESTRIX.EXE", "", "Vantorel", seams));
  return 7;
}
