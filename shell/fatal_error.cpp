// ShowFatalError over the platform's message box and immediate process end.
#include "shell/fatal_error.h"

#include "platform/message_box.h"

namespace szybki {
namespace {

class BoxThenExit final : public FatalError {
 public:
  void Show(const std::string& text) override { ShowFatalError(text); }
};

// At namespace scope, not a function-local static: that one's thread-safe initialisation guard
// would pull the C++ exception runtime into the stub, which has no room for it.
BoxThenExit boxThenExit;

}  // namespace

void ShowFatalError(const std::string& text) {
  ShowMessageBox(text, "Błąd!", MessageIcon::Error);
  ExitProcessAtOnce(0);
}

FatalError& ProcessFatalError() { return boxThenExit; }

}  // namespace szybki
