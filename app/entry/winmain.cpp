// The installer's start-up: COM for this one thread first, then Form1 and the message loop.
// Closing Form1 ends the loop and the program with code 0.
#include <windows.h>

#include <commctrl.h>

#include "app/message_loop.h"
#include "app/unit1.h"
#include "platform/com_init.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  szybki::InitializeCom();
  // The manifest asks for the themed common controls; this loads them.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  szybki::app::TForm1 form;
  szybki::app::Form1 = &form;
  if (!form.Create()) return 1;
  form.Show(&form.Edit1);
  const int exitCode = szybki::app::RunMessageLoop(form.Handle());
  szybki::UninitializeCom();
  return exitCode;
}
