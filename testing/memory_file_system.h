// An in-memory FileSystem for tests: files, folders, links and a current folder, with a log of
// what was asked of it. It can refuse the k-th call (for "fails at the k-th call, for every k"
// tests) and counts opened and closed files so that a test sees a leaked handle.
//
// Paths follow the platform's rules: "/" on POSIX; "\" or "/" after "C:" or "\\server\share" on
// Windows. Names are case-sensitive. A folder's parent must exist, as on a real disk.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace szybki::testing {

// "inst/a.txt" as an absolute native path: "/inst/a.txt", or "C:\inst\a.txt" on Windows.
inline std::string RootedPath(std::string path) {
  std::replace(path.begin(), path.end(), '/', NativeSeparator);
#ifdef _WIN32
  return "C:\\" + path;
#else
  return "/" + path;
#endif
}

class MemoryFileSystem final : public FileSystem {
 public:
  // Starts with the root folder ("/" or "C:\") and that as the current folder.
  MemoryFileSystem();

  // Setting up; these neither log nor count as calls.
  void AddFile(const std::string& path, std::vector<uint8_t> bytes);
  void AddFolder(const std::string& path);  // with every missing parent
  // A symbolic link (or reparse point) at path; FolderExists follows it, CreateOutputFile and
  // Folder::OpenFolderBelow refuse it, Folder::CreateExclusiveIn finds its name taken.
  void AddLink(const std::string& path);
  // A read-only file: OpenRead then needs FileOpenMode::ReadOnly, and it cannot be created over,
  // renamed onto or removed (as on Windows). A read-only folder: nothing can be created, renamed
  // or removed in it.
  void SetReadOnly(const std::string& path);
  // A file another program holds open without sharing: it cannot be opened, created over,
  // renamed onto or removed.
  void SetInUse(const std::string& path);
  void ClearInUse(const std::string& path) { inUse_.erase(Normalize(path)); }  // the other program let go
  // At most `bytes` in all files together; a write that does not fit stores what fits and fails
  // (a full disk). Negative: no limit.
  void LimitSpace(int64_t bytes) { space_ = bytes; }
  int64_t UsedSpace() const;  // bytes in all files together

  // Inspecting.
  bool HasFile(const std::string& path) const;
  const std::vector<uint8_t>* File(const std::string& path) const;
  std::set<std::string> Files() const;    // every file, normalised paths
  std::set<std::string> Folders() const;  // every folder but the roots
  std::set<std::string> Links() const { return links_; }
  std::string CurrentFolder() const { return current_; }
  // One line per call, e.g. "CreateFolder C:\inst" (relative paths resolved), "Read 2048".
  const std::vector<std::string>& Log() const { return log_; }
  std::vector<std::string> LogOf(const std::string& operation) const;  // the lines of one kind
  std::vector<FileOpenMode> OpenReadModes() const { return openReadModes_; }
  int Opens() const { return opens_; }
  int Closes() const { return closes_; }

  // The k-th call from now on (1-based; file reads, writes, seeks and closes count too) fails;
  // 0 for none. Calls() is the number of calls so far, to learn how many a run makes.
  void FailAtCall(int k) { failAt_ = k == 0 ? 0 : calls_ + k; }
  int Calls() const { return calls_; }

  // The normal form of a path: native separators, no trailing one but on a root, relative
  // paths taken from the current folder.
  std::string Normalize(const std::string& path) const;

  // FileSystem.
  Result<std::unique_ptr<InputFile>> OpenRead(const std::string& path) override;
  Result<std::unique_ptr<OutputFile>> CreateOutputFile(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  bool CreateFolder(const std::string& path) override;
  bool SetCurrentFolder(const std::string& path) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status Remove(const std::string& path) override;
  bool IsLink(const std::string& path) override;
  // Folders resolve their names from the path they were opened at; a link below a folder is
  // refused, as the native backends refuse it through their handles.
  Result<std::unique_ptr<Folder>> OpenFolder(const std::string& path) override;
  // 1, 2, 3, ... from the start, so tests know the temporary names a run will try.
  uint64_t UniqueToken() override { return nextToken_++; }
  void SetNextToken(uint64_t token) { nextToken_ = token; }

  // Used by the fake's files.
  bool Call(const std::string& line);  // logs, counts; false when this call is to fail
  void Closed() { ++closes_; }
  std::vector<uint8_t>* MutableFile(const std::string& path);
  int64_t SpaceLeft() const;  // bytes a write may still add; INT64_MAX without a limit

 private:
  bool ParentExists(const std::string& normalized) const;
  bool HoldsAnything(const std::string& folder) const;  // a file, folder or link below it
  // The reason a file cannot be written, replaced or removed at `normalized`, or "".
  std::string Blocked(const std::string& normalized) const;

  std::map<std::string, std::vector<uint8_t>> files_;
  std::set<std::string> folders_;
  std::set<std::string> roots_;
  std::set<std::string> links_;
  std::set<std::string> readOnly_;
  std::set<std::string> inUse_;
  int64_t space_ = -1;
  std::string current_;
  std::vector<std::string> log_;
  std::vector<FileOpenMode> openReadModes_;
  int calls_ = 0;
  int failAt_ = 0;
  int opens_ = 0;
  int closes_ = 0;
  uint64_t nextToken_ = 1;

  friend class MemoryFolder;
};

}  // namespace szybki::testing
