// A recording ShellLinkFactory for tests: every call on the links it made, in order, the names
// they were saved under, and counts of interfaces taken and released (three per link, as the
// COM object has), so a test sees a link that was never released. It can refuse to make a link.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/shell_link.h"

namespace szybki::testing {

class FakeShellLinkFactory final : public ShellLinkFactory {
 public:
  // Create fails with this error from now on.
  void FailCreation(Error error) { failure_ = std::move(error); }

  // Log lines: "Create", "SetArguments <text>", "SetPath <text>", "SetWorkingDirectory <text>",
  // "Save <name, non-ASCII as ?> remember=<0|1>", "Release".
  const std::vector<std::string>& Log() const { return log_; }
  const std::vector<std::u16string>& SavedNames() const { return saved_; }
  int Acquired() const { return acquired_; }
  int Released() const { return released_; }

  Result<std::unique_ptr<ShellLink>> Create() override;

  // Used by the fake's links.
  void Record(std::string line) { log_.push_back(std::move(line)); }
  void Saved(const std::u16string& name, bool remember);
  void ReleasedLink();

 private:
  std::optional<Error> failure_;
  std::vector<std::string> log_;
  std::vector<std::u16string> saved_;
  int acquired_ = 0;
  int released_ = 0;
};

}  // namespace szybki::testing
