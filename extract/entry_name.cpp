// The one name rule: an entry name is a relative path of plain components that means the same
// file on Windows and on POSIX, so nothing an archive names can land outside the target folder.
#include "extract/entry_name.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace szybki {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Windows maps these names to devices whatever the extension or trailing spaces.
bool IsReservedDeviceName(std::string_view component) {
  std::string_view stem = component.substr(0, component.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  std::string upper(stem);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static constexpr std::array<std::string_view, 6> kFixed{"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  if (std::find(kFixed.begin(), kFixed.end(), upper) != kFixed.end()) return true;
  bool numbered = upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT"));
  return numbered && upper[3] >= '1' && upper[3] <= '9';
}

// The reason a component is refused, or nullptr.
const char* ComponentProblem(std::string_view component) {
  if (component.empty()) return "has an empty folder component";
  if (component == "." || component == "..") return "has a \".\" or \"..\" component";
  for (char c : component) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return "has a control character";
    if (std::string_view("<>:\"|?*").find(c) != std::string_view::npos) {
      return c == ':' ? "has a drive or a colon" : "has a character Windows forbids in names";
    }
  }
  if (component.back() == '.' || component.back() == ' ') return "has a component ending in a dot or a space";
  if (IsReservedDeviceName(component)) return "names a reserved device (CON, NUL, COM1...)";
  return nullptr;
}

const char* NameProblem(std::string_view name) {
  if (name.empty()) return "is empty";
  if (IsSeparator(name.front())) return "is an absolute path";
  for (const std::string& component : SplitEntryName(name)) {
    if (const char* problem = ComponentProblem(component)) return problem;
  }
  return nullptr;
}

// The name as a message shows it: control characters as \xNN, so the message stays one line.
std::string Printable(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) {
      out += c;
    } else {
      out += {'\\', 'x', kHex[u >> 4], kHex[u & 15]};
    }
  }
  return out;
}

}  // namespace

Status CheckEntryName(std::string_view name) {
  if (const char* problem = NameProblem(name)) {
    return Fail(ErrorKind::Unsafe, "entry name \"" + Printable(name) + "\" " + problem);
  }
  return {};
}

std::vector<std::string> SplitEntryName(std::string_view name) {
  std::vector<std::string> components(1);
  for (char c : name) {
    if (IsSeparator(c)) {
      components.emplace_back();
    } else {
      components.back() += c;
    }
  }
  return components;
}

}  // namespace szybki
