// Bounds shared by the fuzz targets: one input must stay well under a second and a few dozen
// MiB even when it declares a huge file (a decompression bomb is valid -lh5-).
#pragma once

#include <cstddef>

namespace szybki::fuzz {

// Writes of 8192 bytes an output takes before it refuses like a full disk: 128 KiB per input
// (past several chunks and block heads), which keeps a bomb at a few milliseconds under the
// sanitizers.
inline constexpr int MaxOutputWrites = 16;
inline constexpr size_t MaxOutputBytes = size_t{MaxOutputWrites} * 8192;

// Inputs larger than this are skipped: they only slow the search down.
inline constexpr size_t MaxInputBytes = 1 << 20;

}  // namespace szybki::fuzz
