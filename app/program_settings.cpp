#include "app/program_settings.h"

namespace szybki::app {
namespace {

// At namespace scope: a function-local static would pull in the exception runtime's guards.
const InstallerSettings settings;

}  // namespace

const InstallerSettings& ProgramSettings() { return settings; }

}  // namespace szybki::app
