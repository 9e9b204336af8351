// FakeShellLinkFactory and its links, which only tell the factory what was asked of them.
#include "testing/fake_shell_link.h"

namespace szybki::testing {
namespace {

// The three interfaces a COM link object hands out.
constexpr int InterfacesPerLink = 3;

// Keeps a reference to its factory and reports to it even from the destructor, so the factory must
// outlive every link it made.
class FakeShellLink final : public ShellLink {
 public:
  explicit FakeShellLink(FakeShellLinkFactory& factory) : factory_(factory) {}
  ~FakeShellLink() override { factory_.ReleasedLink(); }
  void SetArguments(const std::string& arguments) override { factory_.Record("SetArguments " + arguments); }
  void SetPath(const std::string& path) override { factory_.Record("SetPath " + path); }
  void SetWorkingDirectory(const std::string& folder) override { factory_.Record("SetWorkingDirectory " + folder); }
  void Save(const std::u16string& fileName, bool remember) override { factory_.Saved(fileName, remember); }

 private:
  FakeShellLinkFactory& factory_;
};

std::string Printable(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

}  // namespace

// The attempt is logged before the failure check, so a refused Create still leaves a line but
// takes no interfaces.
Result<std::unique_ptr<ShellLink>> FakeShellLinkFactory::Create() {
  Record("Create");
  if (failure_) return std::unexpected(*failure_);
  acquired_ += InterfacesPerLink;
  return std::make_unique<FakeShellLink>(*this);
}

// The log gets the reduced text, while `saved_` keeps the exact name for comparison.
void FakeShellLinkFactory::Saved(const std::u16string& name, bool remember) {
  Record("Save " + Printable(name) + " remember=" + (remember ? "1" : "0"));
  saved_.push_back(name);
}

void FakeShellLinkFactory::ReleasedLink() {
  Record("Release");
  released_ += InterfacesPerLink;
}

}  // namespace szybki::testing
