// pack, to-lzh: placeholder until the builder lands.
#include "pack/cli/commands.h"

namespace szybki::cli {
void AddPackCommands(CLI::App&, int&) {}
}  // namespace szybki::cli
