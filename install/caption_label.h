// The payload reader's reports as the installer's label shows them: one caption per report, from
// texts the caller keeps. The dialog's label derives from it and only sets the caption. Inline,
// with no key function, so tests built with RTTI may derive from it too.
#pragma once

#include <string>

#include "platform/decimal.h"
#include "platform/status_label.h"

namespace szybki {

// UTF-8; `unpacking` is followed by "3/10", the entry's number and the count.
struct LabelTexts {
  const char* unpacking;
  const char* unpacked;
  const char* refused;
};

class CaptionLabel : public StatusLabel {
 public:
  explicit CaptionLabel(const LabelTexts& texts) : texts_(texts) {}
  void ShowUnpacking(int number, int count) override {
    SetCaption(texts_.unpacking + Decimal(number) + "/" + Decimal(count));
  }
  void ShowUnpacked() override { SetCaption(texts_.unpacked); }
  void ShowRefused() override { SetCaption(texts_.refused); }

 protected:
  virtual void SetCaption(const std::string& text) = 0;

 private:
  const LabelTexts& texts_;
};

}  // namespace szybki
