// How Windows tells stored names apart: it compares them without regard to letter case, so for
// each supported ANSI code page a table takes every byte to the byte of its upper-case letter
// (Unicode's simple upper-case mapping, which is what NTFS's upcase table holds for these
// letters), and both separators to FoldedSeparator. Two names are one file on a machine of that
// code page exactly when they fold equal. The tables are generated code: format/name_folding_test.cpp
// derives them from the builder's code page tables (format/codepage.cpp) and prints them when they
// differ.
#pragma once

#include <array>
#include <cstdint>

namespace szybki {

struct NameFolding {
  int codePage;
  std::array<uint8_t, 256> folded;
};

// Below every byte a name may hold (control characters are refused), so that when names are
// sorted by their folded bytes the names below a folder come right after a file of its name.
inline constexpr uint8_t FoldedSeparator = 1;

// Windows-1250 (Central European), 1251 (Cyrillic), 1252 (Western): the code pages a name may
// be stored in. The installing machine's code page need not be the packager's.
extern const std::array<NameFolding, 3> NameFoldings;

}  // namespace szybki
