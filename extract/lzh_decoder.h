// The -lh5- decoder: turns one PackedBlock (4-byte UnpackedSize, then the bit stream) into the
// file's bytes, written to the output in pieces of 8192 bytes (the last one shorter).
#pragma once

#include "platform/error.h"
#include "platform/memory_stream.h"
#include "platform/output_stream.h"

namespace szybki {

// Decodes the PackedBlock that fills packedStream from its position to its end into outputFile.
// Damaged data (bad code lengths, a stream that ends early, a block shorter than its prefix) is a
// Damaged error; a write the output does not take whole is the output's I/O error. Neither stream
// is closed. Reentrant: each call keeps its whole state on its own stack and shares nothing, so
// calls may run at once on different streams.
Status LzhDecodeStream(MemoryStream& packedStream, OutputStream& outputFile);

}  // namespace szybki
