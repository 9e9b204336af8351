// The one name rule: an entry name is a relative path of plain components that means the same
// file on Windows and on POSIX, so nothing an archive names can land outside the target folder.
#include "format/entry_name.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "format/name_folding.h"
#include "format/payload_format.h"
#include "platform/atomic_file.h"
#include "platform/decimal.h"
#include "platform/escaped_byte.h"

namespace szybki {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

using FoldTable = std::array<uint8_t, 256>;

uint8_t Fold(const FoldTable& table, char c) { return table[static_cast<uint8_t>(c)]; }

bool FoldEqual(const FoldTable& table, std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(table, a[i]) != Fold(table, b[i])) return false;
  }
  return true;
}

// True when `name` lies below `folder` ("a\b.txt" below "A").
bool IsBelow(const FoldTable& table, std::string_view name, std::string_view folder) {
  return name.size() > folder.size() && IsSeparator(name[folder.size()]) &&
         FoldEqual(table, name.substr(0, folder.size()), folder);
}

bool EndsInTemporarySuffix(std::string_view component) {
  constexpr std::string_view suffix = TemporarySuffix;
  // ASCII, which every code page folds alike.
  return component.size() >= suffix.size() &&
         FoldEqual(NameFoldings[0].folded, component.substr(component.size() - suffix.size()), suffix);
}

// Windows maps these names to devices whatever the extension or trailing spaces.
bool IsReservedDeviceName(std::string_view component) {
  std::string_view stem = component.substr(0, component.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  // Every reserved name is at most 7 letters: a longer stem is none, and needs no copy.
  char letters[7];
  if (stem.size() > sizeof letters) return false;
  for (size_t i = 0; i < stem.size(); ++i)
    letters[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(stem[i])));
  const std::string_view upper(letters, stem.size());
  static constexpr std::array<std::string_view, 6> Fixed{"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  if (std::find(Fixed.begin(), Fixed.end(), upper) != Fixed.end()) return true;
  if (upper.size() != 4 || !(upper.starts_with("COM") || upper.starts_with("LPT"))) return false;
  // Windows also reserves COM and LPT with a superscript 1, 2 or 3. Those are the bytes B9, B2 and
  // B3 in Windows-1252 but other letters in other code pages, and the installing machine's code
  // page may not be the packager's, so the bytes are refused whatever they mean.
  const unsigned char last = static_cast<unsigned char>(upper[3]);
  return (last >= '0' && last <= '9') || last == 0xB9 || last == 0xB2 || last == 0xB3;
}

// The reason a component is refused, or nullptr.
const char* ComponentProblem(std::string_view component) {
  if (component.empty()) return "has an empty folder component";
  if (component == "." || component == "..") return "has a \".\" or \"..\" component";
  for (char c : component) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return "has a control character";
    if (c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*') {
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
  // Component by component, in place: the reader checks every name of an archive.
  for (size_t start = 0;;) {
    size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    if (const char* problem = ComponentProblem(name.substr(start, end - start))) return problem;
    if (end == name.size()) return nullptr;
    start = end + 1;
  }
}

// The name as a message shows it: control characters as \xNN, so the message stays one line.
std::string Printable(std::string_view name) {
  std::string out;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) {
      out += c;
    } else {
      AppendEscapedByte(out, u);
    }
  }
  return out;
}

enum class ClashKind { OneFile, FileIsFolder, Repeat };

struct Clash {
  size_t first;
  size_t second;
  ClashKind kind;
  int codePage = 0;  // the code page it was found under
};

bool Clashes(const FoldTable& table, const Clash& clash, std::string_view first, std::string_view second) {
  return clash.kind == ClashKind::FileIsFolder ? IsBelow(table, second, first) : FoldEqual(table, first, second);
}

// A name, the table that folds it, and its place in the archive: all the comparison needs, as
// qsort passes no context.
struct SortKey {
  std::string_view name;
  const FoldTable* table;
  size_t index;
};

// By folded bytes, equal ones in archive order. The C library's qsort rather than std::sort:
// the installer stub has no room for a second sort.
int CompareKeys(const void* left, const void* right) {
  const SortKey& a = *static_cast<const SortKey*>(left);
  const SortKey& b = *static_cast<const SortKey*>(right);
  const size_t n = std::min(a.name.size(), b.name.size());
  // Equal bytes fold alike: the folding starts where the bytes first differ (names of one
  // archive share long folder prefixes).
  size_t i = 0;
#ifndef __OPTIMIZE_SIZE__  // not in the stub, which counts its bytes: a word at a time
  for (uint64_t x, y; i + 8 <= n; i += 8) {
    std::memcpy(&x, a.name.data() + i, 8);
    std::memcpy(&y, b.name.data() + i, 8);
    if (x != y) break;
  }
#endif
  while (i < n && a.name[i] == b.name[i]) ++i;
  for (; i < n; ++i) {
    const uint8_t x = Fold(*a.table, a.name[i]);
    const uint8_t y = Fold(*a.table, b.name[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size() ? -1 : 1;
  return a.index < b.index ? -1 : (a.index > b.index ? 1 : 0);
}

// Sorted by their folded bytes, names that are one file lie side by side, and right after a
// file come the names below it (the separator folds below every other byte). Adds each clash not
// in `found` yet (a pair may clash under several code pages); the reader stops at the first.
void FindClashes(std::span<const std::string_view> names, const NameFolding& folding, NamesCheckedBy by,
                 std::vector<Clash>& found) {
  const FoldTable& table = folding.folded;
  std::vector<SortKey> sorted(names.size());
  for (size_t i = 0; i < names.size(); ++i) sorted[i] = {names[i], &table, i};
  std::qsort(sorted.data(), sorted.size(), sizeof(sorted[0]), CompareKeys);
  for (size_t i = 1; i < sorted.size() && (by == NamesCheckedBy::Builder || found.empty()); ++i) {
    const SortKey& a = sorted[i - 1];
    const SortKey& b = sorted[i];
    Clash clash{a.index, b.index, ClashKind::OneFile, folding.codePage};
    if (FoldEqual(table, a.name, b.name)) {
      if (a.name == b.name) {
        if (by == NamesCheckedBy::Reader) continue;
        clash.kind = ClashKind::Repeat;
      }
    } else if (IsBelow(table, b.name, a.name)) {
      clash.kind = ClashKind::FileIsFolder;
    } else {
      continue;
    }
    const bool known = std::any_of(found.begin(), found.end(),
                                   [&](const Clash& c) { return c.first == clash.first && c.second == clash.second; });
    if (!known) found.push_back(clash);
  }
}

// The clash as a message names it: the code page it was found under, unless it holds under all.
std::string ClashMessage(const Clash& clash, std::span<const std::string_view> names,
                         std::span<const std::string_view> shown) {
  bool everywhere = true;
  for (const NameFolding& folding : NameFoldings) {
    everywhere = everywhere && Clashes(folding.folded, clash, names[clash.first], names[clash.second]);
  }
  const std::string where = everywhere ? "" : " with code page " + Decimal(clash.codePage);
  std::string message = "entries \"";
  message.append(shown.empty() ? names[clash.first] : shown[clash.first]).append("\" and \"");
  message.append(shown.empty() ? names[clash.second] : shown[clash.second]).append("\" ");
  switch (clash.kind) {
    case ClashKind::OneFile:
      message += "are one file on Windows" + where + " (they differ only in letter case)";
      break;
    case ClashKind::FileIsFolder:
      message += (everywhere ? "cannot both be written" : "cannot both be written on Windows" + where) +
                 ": the first is a file, the second needs a folder of that name";
      break;
    case ClashKind::Repeat:
      message += "are the same name: the later would replace the earlier";
      break;
  }
  return message;
}

#ifndef __OPTIMIZE_SIZE__
// Which byte values the names hold.
std::array<bool, 256> BytesHeld(std::span<const std::string_view> names) {
  std::array<bool, 256> held{};
  for (std::string_view name : names) {
    for (char c : name) held[static_cast<uint8_t>(c)] = true;
  }
  return held;
}

// A folding that folds every byte the names hold as an earlier one does sorts them alike and
// finds the same clashes: names of ASCII alone (most archives' names) are checked once, not
// once per code page.
bool FoldsLikeAnEarlierOne(size_t k, const std::array<bool, 256>& held) {
  for (size_t j = 0; j < k; ++j) {
    bool alike = true;
    for (int b = 0; b < 256 && alike; ++b) alike = !held[b] || NameFoldings[j].folded[b] == NameFoldings[k].folded[b];
    if (alike) return true;
  }
  return false;
}
#endif

}  // namespace

Status CheckEntryNamesApart(std::span<const std::string_view> names, NamesCheckedBy by,
                            std::span<const std::string_view> shown) {
  if (names.size() < 2) return {};  // and qsort must not see the null data of an empty vector
  std::vector<Clash> found;
#ifndef __OPTIMIZE_SIZE__  // not in the stub, which counts its bytes
  const std::array<bool, 256> held = BytesHeld(names);
#endif
  for (const NameFolding& folding : NameFoldings) {
    if (by == NamesCheckedBy::Reader && !found.empty()) break;
#ifndef __OPTIMIZE_SIZE__
    if (FoldsLikeAnEarlierOne(static_cast<size_t>(&folding - NameFoldings.data()), held)) continue;
#endif
    FindClashes(names, folding, by, found);
  }
  if (found.empty()) return {};
  std::string message;
  for (const Clash& clash : found) message += (message.empty() ? "" : "\n") + ClashMessage(clash, names, shown);
  return Fail(ErrorKind::Unsafe, std::move(message));
}

Status CheckEntryName(std::string_view name) {
  if (name.size() > static_cast<size_t>(MaxNameLength)) {
    return Fail(ErrorKind::Unsupported, "entry name \"" + Printable(name) + "\" has " + Decimal(name.size()) +
                                            " bytes, at most " + Decimal(MaxNameLength) + " fit in an installer");
  }
  if (const char* problem = NameProblem(name)) {
    return Fail(ErrorKind::Unsafe, "entry name \"" + Printable(name) + "\" " + problem);
  }
  return {};
}

const char* EntryNameProblem(std::string_view name) { return NameProblem(name); }

bool SameEntryName(std::string_view a, std::string_view b, int codePage) {
  for (const NameFolding& folding : NameFoldings) {
    if (folding.codePage == codePage) return FoldEqual(folding.folded, a, b);
  }
  return false;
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
