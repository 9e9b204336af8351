// The read commands check a large block's packed CRC-32 on their threads.
#pragma once

namespace szybki::cli {

// From now on, installers read by this process have their large tagged blocks checked on up to
// `threads` threads (1: in one pass, as the installer does).
void CheckLargeBlocksOnThreads(int threads);

}  // namespace szybki::cli
