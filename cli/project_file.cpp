// The project file read with toml++ (errors as values: built without exceptions), each key looked
// up in the table of pack's options and its value held to that option's kind.
#define TOML_EXCEPTIONS 0
// Both macros must stand before toml++ is included, since its headers read them. With exceptions
// off, toml::parse returns a result that has to be tested before its table is used.
#define TOML_ENABLE_WINDOWS_COMPAT 0
#include "cli/project_file.h"

#include <toml++/toml.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pack/dir_walk.h"

namespace szybki::cli {

namespace {

namespace fs = std::filesystem;

// Optimal string alignment distance: insertions, deletions, substitutions and swaps of two
// neighbours each cost one.
size_t EditDistance(std::string_view a, std::string_view b) {
  // d[i][j] is the cost of turning the first i letters of a into the first j of b; the first row
  // and column are pure insertions or deletions.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // Two neighbours swapped cost one edit on top of the prefixes before both: "exlcude" is 1
      // away from "exclude", where substitutions alone would make it 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// Reads one file's keys into options; the first mistake ends the reading.
class Reader {
 public:
  // A bare file name has an empty parent path, so paths joined to it stay relative to the current
  // folder.
  explicit Reader(const std::string& path) : path_(path), folder_(PathFromUtf8(path).parent_path()) {}
  Status Take(const toml::key& key, const toml::node& value, PackOptions& options) const;

 private:
  // Returns the bare unexpected value, which converts to Status and to Result<std::string> alike,
  // so every check here can return it directly.
  std::unexpected<Error> Mistake(const toml::source_region& where, const std::string& what) const {
    return Fail(ErrorKind::Usage, path_ + ":" + std::to_string(where.begin.line) + ": " + what);
  }
  Status UnknownKey(const toml::key& key) const;
  Result<std::string> Text(const PackOption& option, const toml::node& value) const;
  Status TakeText(const PackOption& option, const toml::node& value, PackOptions& options) const;
  Status TakePatterns(const PackOption& option, const toml::node& value, PackOptions& options) const;
  Status TakeNumber(const PackOption& option, const toml::node& value, PackOptions& options) const;
  Status TakeFlag(const PackOption& option, const toml::node& value, PackOptions& options) const;
  Result<std::string> Resolved(const PackOption& option, const toml::node& value, const std::string& text) const;

  std::string path_;
  fs::path folder_;
};

const char* TypeName(const toml::node& value) {
  switch (value.type()) {
    case toml::node_type::string:
      return "a string";
    case toml::node_type::integer:
      return "an integer";
    case toml::node_type::floating_point:
      return "a floating-point number";
    case toml::node_type::boolean:
      return "true or false";
    case toml::node_type::array:
      return "an array";
    case toml::node_type::table:
      return "a table";
    default:
      return "a date or time";
  }
}

const char* Wanted(OptionKind kind) {
  switch (kind) {
    case OptionKind::Flag:
      return "true or false";
    case OptionKind::Number:
      return "an integer";
    case OptionKind::Patterns:
      return "an array of strings, such as [\"*.pdb\", \"tests/\"]";
    default:
      return "a string (in double quotes)";
  }
}

Status Reader::UnknownKey(const toml::key& key) const {
  const std::string near = NearestKey(key.str());
  const std::string advice =
      near.empty() ? "; szybki init writes a file with every key" : "; did you mean \"" + near + "\"?";
  return Mistake(key.source(), "\"" + std::string(key.str()) + "\" is not a key szybki pack knows" + advice);
}

// Also run on each element of a pattern array. The message then still says that the option wants
// an array of strings, but its line is that of the faulty element.
Result<std::string> Reader::Text(const PackOption& option, const toml::node& value) const {
  const std::string key(option.key);
  if (!value.is_string())
    return Mistake(value.source(), key + " must be " + Wanted(option.kind) + ", not " + TypeName(value));
  // The first star reaches the string node, the second its text; the type check above guarantees
  // that the pointer is not null.
  std::string text = **value.as_string();
  if (text.empty()) return Mistake(value.source(), key + " is empty; give a value or leave the key out");
  return text;
}

Result<std::string> Reader::Resolved(const PackOption& option, const toml::node& value, const std::string& text) const {
  if (option.kind != OptionKind::Path) return text;
  // Joining with an absolute path drops folder_ and keeps that path. Normalizing is by text alone:
  // conf/installer.toml with "../app" gives conf/../app, then app.
  const fs::path path = (folder_ / PathFromUtf8(text)).lexically_normal();
  const std::string shown = Utf8FromPath(path);
  std::error_code error;
  // With an error_code a missing path comes back as a status, not an exception. Links are
  // followed, so a link to a folder counts as a folder.
  const fs::file_status status = fs::status(path, error);
  const std::string where = std::string(option.key) + " = \"" + text + "\": ";
  if (option.mustExist == MustExist::Folder && !fs::is_directory(status))
    return Mistake(value.source(), where + (fs::exists(status) ? "not a folder (" : "no such folder (") + shown +
                                       "); paths are relative to the project file");
  if (option.mustExist == MustExist::File && !fs::is_regular_file(status))
    return Mistake(value.source(), where + (fs::exists(status) ? "not a file (" : "no such file (") + shown +
                                       "); paths are relative to the project file");
  return shown;
}

// Serves Text, Path and Choice. The field is written last, so a value refused at any step leaves
// options as it was.
Status Reader::TakeText(const PackOption& option, const toml::node& value, PackOptions& options) const {
  Result<std::string> text = Text(option, value);
  if (!text) return std::unexpected(text.error());
  if (option.kind == OptionKind::Choice) {
    if (std::string problem = ChoiceProblem(option, *text); !problem.empty())
      return Mistake(value.source(), std::string(option.key) + ": " + problem);
  }
  Result<std::string> resolved = Resolved(option, value, *text);
  if (!resolved) return std::unexpected(resolved.error());
  // std::get needs the table row's field to be a TextField; a row whose kind and field type
  // disagree fails here at run time, not when compiled.
  options.*std::get<TextField>(option.field) = std::move(*resolved);
  return {};
}

Status Reader::TakePatterns(const PackOption& option, const toml::node& value, PackOptions& options) const {
  const toml::array* array = value.as_array();
  if (array == nullptr)
    return Mistake(value.source(),
                   std::string(option.key) + " must be " + Wanted(option.kind) + ", not " + TypeName(value));
  // Gathered apart from options, so a bad element in the middle stores nothing. An empty array is
  // accepted and stores an empty list, which differs from nullopt, the key not given.
  std::vector<std::string> patterns;
  for (const toml::node& element : *array) {
    Result<std::string> text = Text(option, element);
    if (!text) return std::unexpected(text.error());
    patterns.push_back(std::move(*text));
  }
  options.*std::get<PatternsField>(option.field) = std::move(patterns);
  return {};
}

Status Reader::TakeNumber(const PackOption& option, const toml::node& value, PackOptions& options) const {
  if (!value.is_integer())
    return Mistake(value.source(),
                   std::string(option.key) + " must be " + Wanted(option.kind) + ", not " + TypeName(value));
  const int64_t number = **value.as_integer();
  // The check sees the full 64-bit value, before the cast below narrows it to int.
  if (std::string problem = NumberProblem(option, number); !problem.empty())
    return Mistake(value.source(), std::string(option.key) + ": " + problem);
  options.*std::get<NumberField>(option.field) = static_cast<int>(number);
  return {};
}

Status Reader::TakeFlag(const PackOption& option, const toml::node& value, PackOptions& options) const {
  // Only TOML's own true and false pass; 1 or "true" in quotes is refused by its type.
  if (!value.is_boolean())
    return Mistake(value.source(),
                   std::string(option.key) + " must be " + Wanted(option.kind) + ", not " + TypeName(value));
  options.*std::get<FlagField>(option.field) = **value.as_boolean();
  return {};
}

// Sees top-level keys only: a [section] header arrives as one key whose value is a table, and is
// refused as an unknown key or as the wrong type.
Status Reader::Take(const toml::key& key, const toml::node& value, PackOptions& options) const {
  const PackOption* option = FindPackOption(key.str());
  if (option == nullptr) return UnknownKey(key);
  switch (option->kind) {
    case OptionKind::Flag:
      return TakeFlag(*option, value, options);
    case OptionKind::Number:
      return TakeNumber(*option, value, options);
    case OptionKind::Patterns:
      return TakePatterns(*option, value, options);
    default:
      return TakeText(*option, value, options);
  }
}

}  // namespace

std::string NearestKey(std::string_view unknown) {
  std::string nearest;
  size_t best = 3;  // at most two edits, and fewer than the key has letters
  for (const PackOption& option : PackOptionTable()) {
    const size_t distance = EditDistance(unknown, option.key);
    // Strictly less on both counts: among equally near keys the first in the table wins, and a key
    // of two letters is suggested only at one edit, since two could replace it whole.
    if (distance < best && distance < option.key.size()) {
      best = distance;
      nearest = option.key;
    }
  }
  return nearest;
}

Result<PackOptions> ParseProjectFile(std::string_view text, const std::string& path, KeyLines* lines) {
  toml::parse_result parsed = toml::parse(text, std::string_view(path));
  // A syntax error leaves no table to check, so it is reported alone, with its column too.
  if (!parsed) {
    const toml::parse_error& error = parsed.error();
    return Fail(ErrorKind::Usage, path + ":" + std::to_string(error.source().begin.line) + ":" +
                                      std::to_string(error.source().begin.column) +
                                      ": not TOML: " + std::string(error.description()));
  }
  // Every mistake of the file at once, in the order of its lines (the table holds its keys sorted).
  const Reader reader(path);
  PackOptions options;
  std::vector<std::pair<uint32_t, std::string>> mistakes;
  for (const auto& [key, value] : parsed.table()) {
    // Recorded before the value is judged, so refused and unknown keys have their line in the map
    // as well.
    if (lines) (*lines)[std::string(key.str())] = key.source().begin.line;
    // A refused key does not stop the loop. Options may then be partly filled, but they are
    // returned only when there are no mistakes at all.
    if (Status taken = reader.Take(key, value, options); !taken)
      mistakes.emplace_back(key.source().begin.line, taken.error().message);
  }
  if (mistakes.empty()) return options;
  std::stable_sort(mistakes.begin(), mistakes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string message;
  for (const auto& mistake : mistakes) message += (message.empty() ? "" : "\n") + mistake.second;
  return Fail(ErrorKind::Usage, message);
}

Result<PackOptions> ReadProjectFile(const std::string& path, KeyLines* lines) {
  std::error_code error;
  std::ifstream in;
  // The regular-file test comes first because on some systems a folder can be opened as a stream
  // and would then read as an empty file. Binary mode hands the bytes to the parser unchanged.
  if (fs::is_regular_file(PathFromUtf8(path), error)) in.open(PathFromUtf8(path), std::ios::binary);
  if (!in.is_open())
    return Fail(ErrorKind::Usage, path + ": cannot read the project file (no such file, or not readable)");
  std::ostringstream text;
  // An empty file inserts nothing and sets the stream's fail bit, which is harmless here: the text
  // stays empty, which is valid TOML, and every option stays nullopt.
  text << in.rdbuf();
  return ParseProjectFile(text.str(), path, lines);
}

}  // namespace szybki::cli
