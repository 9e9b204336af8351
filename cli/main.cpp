// szybki: builds Szybki Instalator installers from a folder and reads existing ones.
#include <cstdio>

#include "cli/commands.h"
#include "platform/interrupt.h"

int main(int argc, char** argv) {
  szybki::InstallInterruptCleanup();  // an interrupted run leaves no temporary file behind
  CLI::App app{"szybki - builds and reads Szybki Instalator installers (self-extracting, -lh5-)"};
  app.name("szybki");
  app.set_version_flag("--version", "szybki " SZYBKI_VERSION);
  app.require_subcommand(1);
  int exitCode = 0;
  szybki::cli::AddReadCommands(app, exitCode);
  szybki::cli::AddPackCommands(app, exitCode);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);  // prints help to stdout, errors to stderr
    return code == 0 ? 0 : 2;
  }
  return exitCode;
}
