// Seams between the payload reader and whatever shows its progress: the dialog's label and its
// message loop in the installer, the terminal in the CLI, a recorder in tests. The reader reports
// what happens; the texts shown for it are the caller's (the installer keeps its own in one place).
#pragma once

#include <string>

namespace szybki {

class StatusLabel {
 public:
  virtual ~StatusLabel() = default;
  // Entry `number` (from 1) of the `count` the archive's header announces is being unpacked.
  virtual void ShowUnpacking(int number, int count) = 0;
  // Every entry was written.
  virtual void ShowUnpacked() = 0;
  // The archive was not recognised, or it is damaged or unsafe: nothing is unpacked.
  virtual void ShowRefused() = 0;
  // An entry's file is in place under its own name: `path`, the target folder's path and the
  // entry's name. Only the unattended installer's log wants to know.
  virtual void ShowWritten(const std::string& path) { (void)path; }
};

class MessagePump {
 public:
  virtual ~MessagePump() = default;
  // Lets the application handle every pending window message, so the label repaints.
  virtual void ProcessMessages() = 0;
};

// For callers without a window: nothing to pump, nothing to show.
class NoMessagePump final : public MessagePump {
 public:
  void ProcessMessages() override {}
};
class SilentStatusLabel final : public StatusLabel {
 public:
  void ShowUnpacking(int, int) override {}
  void ShowUnpacked() override {}
  void ShowRefused() override {}
};

}  // namespace szybki
