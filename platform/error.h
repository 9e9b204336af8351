// Errors as values. Every fallible routine of the core returns Result<T> or Status; nothing in
// the core throws or exits. An Error carries what went wrong (its kind) and the sentence a person
// reads, naming the file or entry concerned.
#pragma once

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

struct Error {
  ErrorKind kind;
  std::string message;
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

}  // namespace szybki
