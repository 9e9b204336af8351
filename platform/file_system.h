// The disk behind one interface: the payload reader and the builder reach files and folders only
// through it, so that tests run against an in-memory file system (testing/) and the Win32
// and POSIX backends stay thin (platform/win32, platform/posix).
//
// Paths are 8-bit strings: UTF-8 on Windows (the Win32 backend takes them to the W functions as
// UTF-16, so a name of any letters is the same file on a machine of any code page), bytes on
// POSIX. Folders end with the native separator when they are folder paths (see NativeSeparator).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/error.h"
#include "platform/output_stream.h"

namespace szybki {

#ifdef _WIN32
inline constexpr char NativeSeparator = '\\';
#else
inline constexpr char NativeSeparator = '/';
#endif

// A character that separates folders in a path of this machine: Windows takes "/" as well.
inline bool IsPathSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

// The untyped-file open mode: how OpenRead opens a file. The payload reader sets it to
// ReadOnly for its run and restores the previous value on every way out.
enum class FileOpenMode { ReadOnly = 0, WriteOnly = 1, ReadWrite = 2 };
FileOpenMode& CurrentFileOpenMode();

// A file opened for reading in units of single bytes.
class InputFile {
 public:
  virtual ~InputFile() = default;
  virtual int64_t Size() const = 0;
  virtual int64_t Position() const = 0;
  virtual Status Seek(int64_t position) = 0;
  // Reads up to n bytes; the count is below n only at the end of the file.
  virtual Result<int32_t> Read(void* buffer, int32_t n) = 0;
  // A second reader of the same open file with a position of its own, for reading on another
  // thread meanwhile; null where the file gives none (the caller then reads through this one).
  virtual std::unique_ptr<InputFile> OpenAnother() { return nullptr; }
};

// A file being written. Close flushes and reports what the flush found (a full disk).
class OutputFile : public OutputStream {
 public:
  virtual Status Close() = 0;
  // Overwrites n bytes already written, starting at `offset`; later writes still append at the
  // end. The builder fills in a record once the block streamed after it is complete. A file
  // written through WriteAt alone may also be written past its end, in any order, and is then as
  // long as the furthest byte written: the segments of a large entry, decoded side by side, land
  // at their offsets.
  virtual Status WriteAt(int64_t offset, const void* data, int32_t n) = 0;
};

// A folder held open: what is created, renamed or removed in it happens in this folder even when
// the path that led here is changed meanwhile (a folder on the way swapped for a link), because no
// path is resolved again. Names are single components, without separators.
class Folder {
 public:
  virtual ~Folder() = default;
  // The path it was opened by, ending with a separator; for messages and for the interrupt clean-up.
  virtual const std::string& Path() const = 0;
  // The sub-folder `name`, created first when missing. A link (or reparse point) there is refused
  // as Unsafe and never followed.
  virtual Result<std::unique_ptr<Folder>> OpenFolderBelow(const std::string& name) = 0;
  // Creates the file `name` only if nothing of that name exists: never opens an existing file,
  // link or FIFO. A null file (no error) when the name is taken. Its errors name `shownAs`, the
  // file the caller means (a temporary file names the file it is to become).
  virtual Result<std::unique_ptr<OutputFile>> CreateExclusiveIn(const std::string& name,
                                                                const std::string& shownAs) = 0;
  // Moves `from` over `to`, both in this folder, replacing an existing file.
  virtual Status RenameIn(const std::string& from, const std::string& to) = 0;
  // Closes `file`, which CreateExclusiveIn made here as `from`, and moves it over `to` as RenameIn
  // does; the file is closed however it ends. Here: closed, then renamed (a close that fails
  // renames nothing). A backend that can rename a file through its handle does so before closing.
  virtual Status CloseAndRenameIn(OutputFile& file, const std::string& from, const std::string& to) {
    if (Status closed = file.Close(); !closed) return closed;
    return RenameIn(from, to);
  }
  virtual Status RemoveIn(const std::string& name) = 0;
  // True when `name` itself is a symbolic link (or reparse point); false if absent.
  virtual bool IsLinkIn(const std::string& name) = 0;

  // For szybki's extraction on threads, where a file costs what its decoding does:
  // A file in this folder without a name (Linux's O_TMPFILE): nothing can meet it before it is
  // named, and it vanishes with the process however that ends. Null (no error) where the system
  // or the file system makes none; the caller then takes a temporary name.
  virtual Result<std::unique_ptr<OutputFile>> CreateUnnamedIn(const std::string& shownAs) {
    (void)shownAs;
    return std::unique_ptr<OutputFile>();
  }
  // Whether CreateUnnamedIn is likely to make one here (it may still answer null).
  virtual bool MakesUnnamed() const { return false; }
  // Gives a file CreateUnnamedIn made the name `name`, which it must not have yet: false (no error)
  // when something is there, which is never replaced nor followed. A `temporary` name is removed by
  // the interrupt clean-up until it is renamed or removed.
  virtual Result<bool> NameIn(OutputFile& unnamed, const std::string& name, bool temporary) {
    (void)unnamed;
    (void)name;
    (void)temporary;
    return false;
  }

  // For the uninstaller, which removes only what it finds to be what was installed:
  // The sub-folder `name` as it is, never created: null (no error) when nothing is there; a link
  // (or reparse point) there is refused as Unsafe and never followed, a file there is an Io error.
  virtual Result<std::unique_ptr<Folder>> OpenExistingBelow(const std::string& name) = 0;
  // The file `name` opened for reading, never through a link (refused as Unsafe).
  virtual Result<std::unique_ptr<InputFile>> OpenReadIn(const std::string& name) = 0;
  // Removes the sub-folder `name` only while it is empty; a link there is refused as Unsafe and
  // neither followed nor removed.
  virtual Status RemoveFolderIn(const std::string& name) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual Result<std::unique_ptr<InputFile>> OpenRead(const std::string& path) = 0;
  // Creates the file, or truncates an existing one. On POSIX it never follows a symbolic link.
  virtual Result<std::unique_ptr<OutputFile>> CreateOutputFile(const std::string& path) = 0;
  virtual bool FolderExists(const std::string& path) = 0;
  // Creates one folder; a relative path is taken from the current folder. False on any failure.
  virtual bool CreateFolder(const std::string& path) = 0;
  virtual bool SetCurrentFolder(const std::string& path) = 0;
  // Moves from over to, replacing an existing file.
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  virtual Status Remove(const std::string& path) = 0;
  // True when the path itself is a symbolic link (or reparse point); false if absent.
  virtual bool IsLink(const std::string& path) = 0;
  // The folder at `path`, links on the way followed: the caller chose it.
  virtual Result<std::unique_ptr<Folder>> OpenFolder(const std::string& path) = 0;
  // A number for a temporary name that no other process, and no earlier call, is likely to share
  // and that others cannot guess; the exclusive create settles the rare clash.
  virtual uint64_t UniqueToken() = 0;
};

// The path a Folder opened at `path` reports: with a trailing separator, empty for ".".
std::string FolderPathFor(const std::string& path);

// The machine's own file system (Win32 or POSIX backend).
FileSystem& NativeFileSystem();

}  // namespace szybki
