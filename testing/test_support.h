// Helpers shared by the tests: scratch folders, whole-file reads and writes, corpus samples, and
// running a program with its output captured (the peer LHA tools, the built szybki).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace szybki::testing {

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchFolder {
 public:
  ScratchFolder() : path_(std::filesystem::temp_directory_path() / UniqueName()) {
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  static std::string UniqueName() {
    static int counter = 0;
    auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return "szybki-test-" + std::to_string(now) + "-" + std::to_string(++counter);
  }
  std::filesystem::path path_;
};

inline std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteWholeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The shared corpus: ../shared/corpus from the project root. A test that needs it fails, rather
// than pass on nothing, when it is not there.
inline std::filesystem::path CorpusFolder() {
  return std::filesystem::path(SZYBKI_SOURCE_DIR) / ".." / "shared" / "corpus";
}

// The first n bytes of a file of the corpus.
inline std::vector<uint8_t> CorpusPrefix(const std::string& name, size_t n) {
  const auto path = CorpusFolder() / name;
  std::vector<uint8_t> bytes = ReadWholeFile(path);
  if (bytes.empty()) ADD_FAILURE() << "corpus file missing: " << path.string();
  if (bytes.size() > n) bytes.resize(n);
  return bytes;
}

// Runs a shell command line quietly; its exit code.
inline int Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

struct Outcome {
  int exitCode;
  std::string out;
  std::string err;
};

// Runs a shell command line, keeping what it printed (in files inside `scratch`).
inline Outcome RunCapturing(const std::string& command, const std::filesystem::path& scratch) {
  const std::filesystem::path out = scratch / "stdout.txt", err = scratch / "stderr.txt";
  int status = std::system((command + " >" + out.string() + " 2>" + err.string()).c_str());
  auto text = [](const std::filesystem::path& p) {
    std::vector<uint8_t> bytes = ReadWholeFile(p);
    return std::string(bytes.begin(), bytes.end());
  };
#ifdef _WIN32
  int code = status;
#else
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  return {code, text(out), text(err)};
}

}  // namespace szybki::testing
