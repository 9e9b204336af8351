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

// Why the file system refused, in the terms a person is told (app/user_message.h words them).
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
struct Error {
  ErrorKind kind;
  std::string message;
  std::string path = {};
  FileAction action = FileAction::None;
  ErrorReason reason = ErrorReason::Unknown;
  uint32_t systemCode = 0;  // GetLastError() or errno; 0 when none
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> Fail(ErrorKind kind, std::string message) {
  return std::unexpected(Error{kind, std::move(message)});
}

// Prefixes the message with context ("KESTRIX.EXE: ...") and keeps the kind.
inline Error WithContext(Error error, const std::string& context) {
  error.message = context + ": " + error.message;
  return error;
}

// A file-system error about `path`: what it was doing, why it failed, the system's own code.
inline Error FileError(ErrorKind kind, std::string message, std::string path, FileAction action, ErrorReason reason,
                       uint32_t systemCode = 0) {
  return Error{kind, std::move(message), std::move(path), action, reason, systemCode};
}

}  // namespace szybki
