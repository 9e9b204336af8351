// POSIX has no shell link object: creating one fails with a message that says so, and file names
// widen byte by byte.
#include "platform/shell_link.h"

namespace szybki {
namespace {

class NoShellLinkFactory final : public ShellLinkFactory {
 public:
  Result<std::unique_ptr<ShellLink>> Create() override {
    return Fail(ErrorKind::Unsupported, "shell links can be written only on Windows");
  }
};

NoShellLinkFactory nativeLinks;

}  // namespace

ShellLinkFactory& NativeShellLinkFactory() { return nativeLinks; }

std::u16string CodePageToUtf16(const std::string& text, unsigned) { return NativeToUtf16(text); }

std::u16string NativeToUtf16(const std::string& text) {
  std::u16string wide;
  wide.reserve(text.size());
  for (unsigned char c : text) wide.push_back(static_cast<char16_t>(c));
  return wide;
}

}  // namespace szybki
