// The read commands check the installer's packed CRC-32s on their threads.
#pragma once

namespace szybki::cli {

// From now on, installers read by this process have their tagged blocks' packed CRC-32s checked
// on up to `threads` threads, once every record is read (1: each in turn, as the installer does).
void CheckBlocksOnThreads(int threads);

}  // namespace szybki::cli
