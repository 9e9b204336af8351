// Seams between the payload reader and whatever shows its progress: the dialog's label and its
// message loop in the installer, the terminal in the CLI, a recorder in tests.
#pragma once

#include <string>

namespace szybki {

class StatusLabel {
 public:
  virtual ~StatusLabel() = default;
  // The caption's new text in UTF-8 (the progress texts are the program's own Polish texts).
  virtual void SetCaption(const std::string& text) = 0;
};

class MessagePump {
 public:
  virtual ~MessagePump() = default;
  // Lets the application handle every pending window message, so the label repaints.
  virtual void ProcessMessages() = 0;
};

}  // namespace szybki
