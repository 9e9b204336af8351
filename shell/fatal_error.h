// The end for failures that cannot be continued from: a "Błąd!" box with the error icon and OK
// only, no owner window; once it is dismissed the process ends at once with exit code 0.
#pragma once

#include <string>

namespace szybki {

// The text is one of the program's own (UTF-8).
[[noreturn]] void ShowFatalError(const std::string& text);

// The same end behind a seam, so that code which ends the program this way can be tested
// without the test ending. The real one (ProcessFatalError) never returns; a test's may.
class FatalError {
 public:
  virtual ~FatalError() = default;
  virtual void Show(const std::string& text) = 0;
};

FatalError& ProcessFatalError();

}  // namespace szybki
