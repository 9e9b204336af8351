// szybki: builds Szybki Instalator installers from a folder and reads existing ones.
#include <cstdio>
#include <new>

#include "cli/commands.h"

int main(int argc, char** argv) {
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
  } catch (const std::bad_alloc&) {
    std::fputs("szybki: out of memory: the command could not be finished\n", stderr);
    return 1;
  }
  return exitCode;
}
