// Fuzz target: any bytes as the command line of the installer and of Odinstaluj.exe (the text
// after the program's name, and a whole line as Windows gives it). Beyond not crashing: what
// ArgumentsOf returns lies inside the line it was given, a folder of /D= never holds a quote, and
// a line without /S (and without /?) asks for nothing of the unattended run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "install/command_line.h"
#include "install/uninstaller_command.h"

namespace {

using namespace szybki;

void Fault(const char* what) {
  std::fprintf(stderr, "command line: %s\n", what);
  std::abort();
}

void CheckInstallerLine(std::string_view arguments) {
  const auto parsed = ParseInstallerCommandLine(arguments);
  if (!parsed) return;
  if (parsed->folder.find('"') != std::string::npos) Fault("a quote in the folder of /D=");
  const bool unattendedAsked =
      !parsed->folder.empty() || !parsed->logFile.empty() || !parsed->programsMenuLink || !parsed->desktopLink;
  if (!parsed->silent && !parsed->help && unattendedAsked) Fault("a switch of the unattended run taken without /S");
}

void CheckUninstallerLine(std::string_view line) {
  const std::string_view arguments = ArgumentsOf(line);
  if (!arguments.empty() &&
      (arguments.data() < line.data() || arguments.data() + arguments.size() > line.data() + line.size()))
    Fault("ArgumentsOf points outside the line");
  (void)ParseUninstallerCommand(arguments);
  (void)ParseUninstallerCommand(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckInstallerLine(text);
  CheckUninstallerLine(text);
  return 0;
}
