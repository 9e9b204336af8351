// The installer's start-up: DLLs from the system folder only, COM for this one thread, then Form1
// and the message loop. Closing Form1 ends the loop and the program with code 0.
#include <windows.h>

#include "app/dialog/unit1.h"
#include "app/program_settings.h"
#include "app/ui/common_controls.h"
#include "app/ui/message_loop.h"
#include "app/unattended/unattended.h"
#include "platform/com_init.h"
#include "platform/win32/dll_search.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Before COM and the common controls, which load further DLLs.
  szybki::RestrictDllSearchToSystem();
  // A damaged settings record ends as damaged compressed data does: code 1, no window.
  if (!szybki::app::LoadProgramSettings()) return 1;
  szybki::InitializeCom();
  // Switches on the command line: the unattended run or the list of switches, which end here.
  // The unattended run shows no window, so it goes without the common controls (loading them cost
  // it a twentieth of a small install under Wine); the list of switches loads them for its box.
  szybki::app::RunCommandLine();
  // The manifest asks for the themed common controls; this loads them.
  szybki::app::InitStandardControls();

  szybki::app::TForm1 form;
  szybki::app::Form1 = &form;
  if (!form.Create()) return 1;
  form.Show(&form.Edit1);
  const int exitCode = szybki::app::RunMessageLoop(form.Handle());
  szybki::UninitializeCom();
  return exitCode;
}
