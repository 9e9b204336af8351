// comctl32's functions, looked up once from the system folder's (or side-by-side) copy.
#include "app/ui/common_controls.h"

#include "platform/win32/dll_search.h"

namespace szybki::app {
namespace {

struct CommonControls {
  decltype(&InitCommonControlsEx) initialize;
  decltype(&SetWindowSubclass) subclass;
  decltype(&DefSubclassProc) defaultProcedure;
};

// Filled on first use; the dialog runs on one thread.
const CommonControls& Functions() {
  static CommonControls functions{};
  static bool loaded = false;
  if (!loaded) {
    loaded = true;
    const HMODULE module = LoadSystemLibrary(L"comctl32.dll");
    functions = {ExportOf<decltype(functions.initialize)>(module, "InitCommonControlsEx"),
                 ExportOf<decltype(functions.subclass)>(module, "SetWindowSubclass"),
                 ExportOf<decltype(functions.defaultProcedure)>(module, "DefSubclassProc")};
  }
  return functions;
}

}  // namespace

bool InitStandardControls() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  const auto initialize = Functions().initialize;
  return initialize != nullptr && initialize(&controls);
}

bool SubclassControl(HWND window, SUBCLASSPROC procedure) {
  const auto subclass = Functions().subclass;
  return subclass != nullptr && subclass(window, procedure, 0, 0);
}

// Reached only for a control that SubclassControl subclassed, so comctl32 is there.
LRESULT DefaultSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Functions().defaultProcedure(window, message, wParam, lParam);
}

}  // namespace szybki::app
