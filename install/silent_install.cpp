// The unattended run's exit codes.
#include "install/silent_install.h"

namespace szybki {

// Sorts the ways a run can end into exit codes; Io and OutOfMemory leave the switch for the final
// 3, as would any kind without a case of its own.
SilentExitCode SilentExitCodeOf(const Error& error) {
  switch (error.kind) {
    case ErrorKind::Damaged:
      return SilentDamaged;
    case ErrorKind::Unsafe:
    case ErrorKind::Unsupported:
    case ErrorKind::Usage:
      return SilentRefused;
    case ErrorKind::Io:
    case ErrorKind::OutOfMemory:
      break;
  }
  return SilentFailed;
}

// Even the warning, which leaves the dialog open, counts as refused here.
SilentExitCode SilentExitCodeOf(InstallBox box) {
  return box == InstallBox::Installed ? SilentInstalled : SilentRefused;
}

}  // namespace szybki
