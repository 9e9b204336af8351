// The one name rule: an entry name is a relative path of plain components that means the same
// file on Windows and on POSIX, so nothing an archive names can land outside the target folder.
#include "format/entry_name.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

#include "platform/atomic_file.h"

namespace szybki {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A name character as Windows compares it: ASCII letters folded, and both separators as 1, below
// every character a name may hold, so that a folder's entries sort right after a file of its name.
unsigned char Folded(char c) {
  if (IsSeparator(c)) return 1;
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A' + 'a');
  return static_cast<unsigned char>(c);
}

int CompareFolded(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (Folded(a[i]) != Folded(b[i])) return Folded(a[i]) < Folded(b[i]) ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool EndsInTemporarySuffix(std::string_view component) {
  constexpr std::string_view suffix = TemporarySuffix;
  return component.size() >= suffix.size() && CompareFolded(component.substr(component.size() - suffix.size()), suffix) == 0;
}

// Windows maps these names to devices whatever the extension or trailing spaces.
bool IsReservedDeviceName(std::string_view component) {
  std::string_view stem = component.substr(0, component.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  std::string upper(stem);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static constexpr std::array<std::string_view, 6> Fixed{"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  if (std::find(Fixed.begin(), Fixed.end(), upper) != Fixed.end()) return true;
  if (upper.size() != 4 || !(upper.starts_with("COM") || upper.starts_with("LPT"))) return false;
  // Windows also reserves COM and LPT with a superscript 1, 2 or 3. Those are the bytes B9, B2 and
  // B3 in Windows-1252 but other letters in other code pages, and the installing machine's code
  // page may not be the packager's, so the bytes are refused whatever they mean.
  const unsigned char last = static_cast<unsigned char>(upper[3]);
  return (last >= '1' && last <= '9') || last == 0xB9 || last == 0xB2 || last == 0xB3;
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
  if (EndsInTemporarySuffix(component)) return "ends in \".szybki-part\", kept for files being written";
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
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) {
      out += c;
    } else {
      out += {'\\', 'x', Hex[u >> 4], Hex[u & 15]};
    }
  }
  return out;
}

// The names passed CheckEntryName, so they print as they are.
Status Collision(std::string_view a, std::string_view b, const char* why) {
  std::string message = "entries \"";
  message.append(a).append("\" and \"").append(b).append("\" ").append(why);
  return Fail(ErrorKind::Unsafe, std::move(message));
}

// Windows' order, equal names in archive order (the pointers point into one array). The C
// library's qsort rather than std::sort: the installer stub has no room for a second sort.
int CompareNames(const void* left, const void* right) {
  const std::string_view* a = *static_cast<const std::string_view* const*>(left);
  const std::string_view* b = *static_cast<const std::string_view* const*>(right);
  if (int order = CompareFolded(*a, *b); order != 0) return order;
  return a < b ? -1 : (a > b ? 1 : 0);
}

// True when `name` lies below `folder` ("a\b.txt" below "A").
bool IsBelow(std::string_view name, std::string_view folder) {
  return name.size() > folder.size() && IsSeparator(name[folder.size()]) &&
         CompareFolded(name.substr(0, folder.size()), folder) == 0;
}

}  // namespace

Status CheckEntryNamesApart(std::span<const std::string_view> names) {
  if (names.size() < 2) return {};  // and qsort must not see the null data of an empty vector
  std::vector<const std::string_view*> sorted(names.size());
  for (size_t i = 0; i < names.size(); ++i) sorted[i] = &names[i];
  std::qsort(sorted.data(), sorted.size(), sizeof(sorted[0]), CompareNames);
  // Names Windows sees as one lie side by side, and right after a file come the names below it.
  for (size_t i = 1; i < sorted.size(); ++i) {
    const std::string_view first = *sorted[i - 1];
    const std::string_view second = *sorted[i];
    if (CompareFolded(first, second) == 0 && first != second) {
      return Collision(first, second, "are one file on Windows (they differ only in letter case)");
    }
    if (IsBelow(second, first)) {
      return Collision(first, second, "cannot both be written: the first is a file, the second needs a folder of that name");
    }
  }
  return {};
}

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
