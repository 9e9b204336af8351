// list, verify, extract: placeholder until the payload reader lands.
#include "pack/cli/commands.h"

namespace szybki::cli {
void AddReadCommands(CLI::App&, int&) {}
}  // namespace szybki::cli
