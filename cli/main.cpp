// szybki: builds Szybki Instalator installers from a folder and reads existing ones.
#include <cstdio>
#include <new>
#include <sstream>

#include "cli/commands.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/interrupt.h"

namespace {

// CLI11 would call an unknown command an unexpected argument; name it, and the commands there are.
bool IsUnknownCommand(const CLI::App& app, const std::string& word) {
  if (word.empty() || word[0] == '-') return false;
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
    if (command->get_name() == word) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  szybki::InstallInterruptCleanup();  // an interrupted run leaves no temporary file behind
  // Arguments, paths and names in UTF-8 everywhere; on Windows the file system takes them through
  // its W functions.
  std::vector<std::string> arguments = szybki::CommandLineArguments(argc, argv);
  CLI::App app{"szybki - builds and reads Szybki Instalator installers (self-extracting, -lh5-)"};
  app.name("szybki");
  app.set_version_flag("--version", "szybki " SZYBKI_VERSION);
  app.require_subcommand(1);
  int exitCode = 0;
  szybki::cli::AddReadCommands(app, exitCode);
  szybki::cli::AddPackCommands(app, exitCode);
  szybki::cli::AddInitCommand(app, exitCode);
  if (arguments.size() > 1 && IsUnknownCommand(app, arguments[1])) {
    szybki::WriteConsoleText(szybki::ConsoleStream::Err,
                             "szybki: unknown command \"" + arguments[1] +
                                 "\"; the commands are init, pack, list, verify, extract and to-lzh (szybki --help)\n");
    return 2;
  }
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::ParseError& e) {
    std::ostringstream out, err;
    int code = app.exit(e, out, err);  // help to stdout, errors to stderr
    szybki::WriteConsoleText(szybki::ConsoleStream::Out, out.str());
    szybki::WriteConsoleText(szybki::ConsoleStream::Err, err.str());
    return code == 0 ? 0 : 2;
  } catch (const std::bad_alloc&) {
    std::fputs("szybki: out of memory: the command could not be finished\n", stderr);
    return 1;
  }
  return exitCode;
}
