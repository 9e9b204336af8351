/*
 * Builds Error values and readies them for return. Fail sets only kind and message, leaving the
 * file fields at their defaults, while FileError fills every field.
 */
#include "platform/error.h"

namespace szybki {

Error::Error(ErrorKind kind_, std::string message_, std::string path_, FileAction action_, ErrorReason reason_,
             uint32_t systemCode_)
    : kind(kind_),
      message(std::move(message_)),
      path(std::move(path_)),
      action(action_),
      reason(reason_),
      systemCode(systemCode_) {}

Error::Error(const Error& other) = default;
Error::Error(Error&& other) noexcept = default;
Error& Error::operator=(const Error& other) = default;
Error& Error::operator=(Error&& other) noexcept = default;
Error::~Error() = default;

std::unexpected<Error> Fail(ErrorKind kind, std::string message) {
  return std::unexpected(Error(kind, std::move(message)));
}

Error WithContext(Error error, const std::string& context) {
  // Only the message changes, and the latest context stands first: adding "b" and then "a" to "x"
  // gives "a: b: x".
  error.message = context + ": " + error.message;
  return error;
}

Error FileError(ErrorKind kind, std::string message, std::string path, FileAction action, ErrorReason reason,
                uint32_t systemCode) {
  return Error(kind, std::move(message), std::move(path), action, reason, systemCode);
}

}  // namespace szybki
