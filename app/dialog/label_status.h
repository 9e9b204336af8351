// The payload reader's progress seams over the dialog: its label shows the captions of the
// reader's reports, and the dialog's pending messages are handled between entries.
#pragma once

#include "app/ui/standard_controls.h"
#include "install/caption_label.h"
#include "platform/status_label.h"

namespace szybki::app {

class LabelStatus : public CaptionLabel {
 public:
  LabelStatus(TLabel& label, const LabelTexts& texts) : CaptionLabel(texts), label_(label) {}

 protected:
  void SetCaption(const std::string& text) override;

 private:
  TLabel& label_;
};

class DialogMessagePump : public MessagePump {
 public:
  explicit DialogMessagePump(HWND dialog) : dialog_(dialog) {}
  void ProcessMessages() override;

 private:
  HWND dialog_;
};

}  // namespace szybki::app
