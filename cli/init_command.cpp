// init: writes a commented szybki.toml into the current folder for packing DIR, every key of pack's
// option table with its default, so that `szybki pack` alone builds the installer from then on.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/console_text.h"
#include "cli/pack_options.h"
#include "cli/project_file.h"
#include "format/codepage.h"
#include "pack/dir_walk.h"

namespace szybki::cli {

namespace {

namespace fs = std::filesystem;

std::string TomlString(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

bool IsExeName(const std::string& name) {
  if (name.size() < 5) return false;
  std::string extension = name.substr(name.size() - 4);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".exe";
}

// The programs at the folder's top, sorted: one of them is what the links start.
std::vector<std::string> TopExes(const fs::path& folder) {
  std::vector<std::string> exes;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = Utf8FromPath(it->path().filename());
    if (IsExeName(name) && it->is_regular_file(error)) exes.push_back(name);
  }
  std::sort(exes.begin(), exes.end());
  return exes;
}

// What init writes for one key: its value, or a commented example when it has no fixed default.
struct InitLine {
  std::string value;  // TOML
  bool active = true;
  std::string note;  // a comment line of its own, when there is something to say
};

struct InitPlan {
  std::string source;  // as the user named DIR, "/" between folders
  std::string output;
  std::vector<std::string> exes;
  bool packsThisFolder = false;
};

InitLine LineFor(const PackOption& option, const InitPlan& plan) {
  if (option.key == "source") return {TomlString(plan.source)};
  if (option.key == "output") return {TomlString(plan.output)};
  if (option.key == "exclude" && plan.packsThisFolder)
    return {"[\"" + std::string(DefaultProjectFile) + "\"]", true, "This file is in the folder packed: left out."};
  if (option.key == "exe") {
    if (plan.exes.size() == 1) return {TomlString(plan.exes[0])};
    const std::string found = plan.exes.empty() ? "No .exe is at the top of " + plan.source
                                                : std::to_string(plan.exes.size()) + " .exe files are at the top of " +
                                                      plan.source + ": name the one the links start.";
    return {option.example, false, found};
  }
  if (option.initValue != nullptr) return {option.initValue};
  return {option.example, false};
}

std::string ProjectText(const InitPlan& plan) {
  std::string text =
      "# How `szybki pack` builds the installer of " + plan.source +
      ": run `szybki pack` in this folder\n"
      "# (or `szybki pack --config FILE` elsewhere). Every key pack knows is here with its default; a key\n"
      "# left out or commented out keeps its default. Paths are relative to this file. An option given on\n"
      "# the command line overrides the file's.\n";
  for (const PackOption& option : PackOptionTable()) {
    const InitLine line = LineFor(option, plan);
    text += "\n# " + std::string(option.help) + "\n";
    if (!line.note.empty()) text += "# " + line.note + "\n";
    text += std::string(line.active ? "" : "# ") + std::string(option.key) + " = " + line.value + "\n";
  }
  return text;
}

int RunInit(const std::string& dir) {
  const fs::path folder = PathFromUtf8(dir);
  std::error_code error;
  if (!fs::is_directory(folder, error))
    return Failed(Error{ErrorKind::Usage, dir + ": not a folder; give the folder whose files the installer carries"},
                  DefaultCodePage);
  if (fs::exists(DefaultProjectFile, error))
    return Failed(Error{ErrorKind::Io, std::string(DefaultProjectFile) +
                                           ": already here; edit it, or remove it to have a new one written"},
                  DefaultCodePage);
  InitPlan plan;
  plan.source = folder.generic_string();
  plan.packsThisFolder = fs::equivalent(folder, ".", error);
  // An installer inside the folder it packs is refused: written beside that folder instead.
  plan.output = plan.packsThisFolder ? "../setup.exe" : "setup.exe";
  plan.exes = TopExes(folder);
  std::ofstream out(PathFromUtf8(DefaultProjectFile), std::ios::binary);
  out << ProjectText(plan);
  out.close();
  if (!out)
    return Failed(Error{ErrorKind::Io, std::string(DefaultProjectFile) + ": cannot write it here"}, DefaultCodePage);
  Print(std::string(DefaultProjectFile) + ": written for " + plan.source + "; edit it, then run szybki pack\n");
  return 0;
}

}  // namespace

void AddInitCommand(CLI::App& app, int& exitCode) {
  auto dir = std::make_shared<std::string>(".");
  CLI::App* init = app.add_subcommand(
      "init", "Write a commented szybki.toml here for packing DIR (default: this folder), every key with its default");
  init->add_option("DIR", *dir, "The folder whose files the installer carries");
  init->callback([dir, &exitCode] { exitCode = RunInit(*dir); });
}

}  // namespace szybki::cli
