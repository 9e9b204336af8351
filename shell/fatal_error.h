// The end for failures that cannot be continued from: a box with the error icon and OK only, no
// owner window; once it is dismissed the process ends at once with exit code 0. The installer's
// caption ("Błąd!") and texts are its own (install/texts.h) and come from the caller.
#pragma once

#include <string>

namespace szybki {

// Text and caption are the program's own (UTF-8).
[[noreturn]] void ShowFatalError(const std::string& text, const std::string& caption);

// The same end behind a seam, so that code which ends the program this way can be tested
// without the test ending. The real one (FatalErrorBox) never returns; a test's may.
class FatalError {
 public:
  virtual ~FatalError() = default;
  virtual void Show(const std::string& text) = 0;
};

// ShowFatalError with one caption. Keep it at namespace scope or as a member, not as a
// function-local static: that one's thread-safe initialisation guard would pull the C++
// exception runtime into the stub, which has no room for it.
class FatalErrorBox final : public FatalError {
 public:
  explicit constexpr FatalErrorBox(const char* caption) : caption_(caption) {}
  void Show(const std::string& text) override { ShowFatalError(text, caption_); }

 private:
  const char* caption_;
};

}  // namespace szybki
