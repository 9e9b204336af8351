// Progress texts into the label, pending messages through the dialog's loop.
#include "app/dialog/label_status.h"

#include "app/ui/message_loop.h"
#include "platform/win32/wide_text.h"

namespace szybki::app {

void LabelStatus::SetCaption(const std::string& text) { label_.SetCaption(WidenUtf8(text)); }

void DialogMessagePump::ProcessMessages() { ProcessPendingMessages(dialog_); }

}  // namespace szybki::app
