// Errors as values. Every fallible routine of the core returns Result<T> or Status; nothing in
// the core throws or exits. An Error carries what went wrong (its kind) and the sentence a person
// reads, naming the file or entry concerned.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <utility>

namespace szybki {

enum class ErrorKind {
  Io,           // the file system refused: open, read, write, create, rename
  Damaged,      // the archive or a packed stream is not what the format allows
  Unsafe,       // the input is well-formed but would write outside its place (names, links) or
                // over itself (an installer inside the folder it packs)
  Unsupported,  // well-formed, but beyond what the format or this platform carries: a name above
                // 81 bytes, an LZH method other than -lh5- and -lh0-, a file above 2 GiB, shell
                // links off Windows
  OutOfMemory,  // an allocation failed
  Usage,        // the caller asked for something impossible (CLI arguments, bad settings); the
                // CLI ends with exit code 2 for this kind only
};

// Why the file system refused, in the terms a person is told (install/user_message.h words them).
enum class ErrorReason : uint8_t {
  Unknown,
  NoSuchFile,
  NoSuchFolder,  // a folder on the way is missing, or could not be created
  NoSuchDrive,
  NoSuchNetworkPath,
  AccessDenied,
  InUse,  // another program holds the file
  ReadOnly,
  DiskFull,
  PathTooLong,
  BadName,  // characters or a form the file system does not take
  WriteProtected,
  NotReady,     // no medium in the drive
  IsLink,       // a symbolic link or junction where a file or folder is to be written
  NotAbsolute,  // a target folder without a drive or root
};

enum class FileAction : uint8_t { None, Read, Write };

// `message` says it all for logs and the command line. The other fields are optional, filled
// where file-system errors are made, so the installer can tell its user what they know: `path`
// is the file or folder as the user named it (the final name, never a temporary one).
//
// Its constructors, copies and destructor are out of line (error.cpp): errors travel through
// every Result, and inlined string copies at each of those places cost the stub's small budget
// far more than the calls cost anyone's time.
struct Error {
  Error(ErrorKind kind, std::string message, std::string path = {}, FileAction action = FileAction::None,
        ErrorReason reason = ErrorReason::Unknown, uint32_t systemCode = 0);
  Error(const Error& other);
  Error(Error&& other) noexcept;
  Error& operator=(const Error& other);
  Error& operator=(Error&& other) noexcept;
  ~Error();

  ErrorKind kind;
  std::string message;
  std::string path;
  FileAction action;
  ErrorReason reason;
  uint32_t systemCode;  // GetLastError() or errno; 0 when none
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

std::unexpected<Error> Fail(ErrorKind kind, std::string message);

// Prefixes the message with context ("KESTRIX.EXE: ...") and keeps the kind.
Error WithContext(Error error, const std::string& context);

// A file-system error about `path`: what it was doing, why it failed, the system's own code.
Error FileError(ErrorKind kind, std::string message, std::string path, FileAction action, ErrorReason reason,
                uint32_t systemCode = 0);

}  // namespace szybki
