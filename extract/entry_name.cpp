// The one name rule: an entry name is a relative path of plain components that means the same
// file on Windows and on POSIX, so nothing an archive names can land outside the target folder.
#include "extract/entry_name.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

#include "platform/atomic_file.h"

namespace szybki {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Windows folds ASCII letter case in names, and both separators mean the same.
std::string FoldedName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '/') c = '\\';
  }
  return folded;
}

bool EndsInTemporarySuffix(std::string_view component) {
  constexpr std::string_view suffix = TemporarySuffix;
  return component.size() >= suffix.size() && FoldedName(component.substr(component.size() - suffix.size())) == suffix;
}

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

std::string Quoted(const std::string& name) { return "\"" + Printable(name) + "\""; }

// Every folder a name needs, folded: "a\b\c.txt" needs "a" and "a\b".
std::vector<std::string> FoldedFolders(const std::string& folded) {
  std::vector<std::string> folders;
  for (size_t cut = folded.find('\\'); cut != std::string::npos; cut = folded.find('\\', cut + 1)) {
    folders.push_back(folded.substr(0, cut));
  }
  return folders;
}

Status Collision(const std::string& a, const std::string& b, const char* why) {
  return Fail(ErrorKind::Unsafe, "entries " + Quoted(a) + " and " + Quoted(b) + " " + why);
}

}  // namespace

Status CheckEntryNamesApart(const std::vector<std::string>& names) {
  std::map<std::string, const std::string*> files;    // folded name -> first entry of that name
  std::map<std::string, const std::string*> folders;  // folded folder -> first entry inside it
  for (const std::string& name : names) {
    const std::string folded = FoldedName(name);
    auto [file, fresh] = files.emplace(folded, &name);
    if (!fresh && *file->second != name) return Collision(*file->second, name, "are one file on Windows (they differ only in letter case)");
    for (const std::string& folder : FoldedFolders(folded)) folders.emplace(folder, &name);
  }
  for (const auto& [folded, name] : files) {
    if (auto inside = folders.find(folded); inside != folders.end()) {
      return Collision(*name, *inside->second, "cannot both be written: the first is a file, the second needs a folder of that name");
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
