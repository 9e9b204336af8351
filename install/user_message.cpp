// The installer's error sentences, and the middle cut that keeps long paths short.
#include "install/user_message.h"

#include <vector>

#include "format/installer_settings.h"
#include "install/texts.h"
#include "platform/decimal.h"

namespace szybki {
namespace {

constexpr std::string_view Ellipsis = "…";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// UTF-8 continuation bytes do not start a character.
bool StartsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

size_t LengthOf(std::string_view text) {
  size_t n = 0;
  for (char c : text) n += StartsCharacter(c) ? 1 : 0;
  return n;
}

// Byte offset of character `count` (or the end).
size_t OffsetOf(std::string_view text, size_t count) {
  size_t i = 0;
  for (; i < text.size(); ++i) {
    if (StartsCharacter(text[i]) && count-- == 0) break;
  }
  return i;
}

// "C:\", "\\server\share\" or "/": what a cut never takes away.
size_t RootLength(std::string_view path) {
  if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) return 3;
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    size_t share = path.find_first_of("\\/", 2);
    if (share != std::string_view::npos) share = path.find_first_of("\\/", share + 1);
    return share == std::string_view::npos ? path.size() : share + 1;
  }
  return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

// The parts below the root, each with the separator that follows it.
std::vector<std::string_view> PartsOf(std::string_view rest) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (IsSeparator(rest[i])) {
      parts.push_back(rest.substr(start, i + 1 - start));
      start = i + 1;
    }
  }
  if (start < rest.size()) parts.push_back(rest.substr(start));
  return parts;
}

std::string CutMiddle(std::string_view text, size_t maxLength) {
  const size_t length = LengthOf(text);
  if (length <= maxLength) return std::string(text);
  const size_t keep = maxLength > 1 ? maxLength - 1 : 0;
  const size_t tail = keep / 2;
  const size_t head = keep - tail;
  return std::string(text.substr(0, OffsetOf(text, head))) + std::string(Ellipsis) +
         std::string(text.substr(OffsetOf(text, length - tail)));
}

void AppendQuoted(std::string& out, std::string_view path) {
  out += texts::PathOpenQuote;
  out += ShortenPath(path);
  out += texts::PathCloseQuote;
}

// The folder a path lies in, without its trailing separator.
std::string_view FolderOf(std::string_view path) {
  size_t end = path.size();
  while (end > 0 && IsSeparator(path[end - 1])) --end;
  while (end > 0 && !IsSeparator(path[end - 1])) --end;
  while (end > 1 && IsSeparator(path[end - 1]) && end > RootLength(path)) --end;
  return path.substr(0, end);
}

// The reason after the colon, lower case, no full stop; null for those worded otherwise.
const char* ReasonWords(ErrorReason reason) {
  switch (reason) {
    case ErrorReason::NoSuchFile:
      return texts::ReasonNoSuchFile;
    case ErrorReason::NoSuchFolder:
      return texts::ReasonNoSuchFolder;
    case ErrorReason::NoSuchNetworkPath:
      return texts::ReasonNoSuchNetworkPath;
    case ErrorReason::AccessDenied:
      return texts::ReasonAccessDenied;
    case ErrorReason::InUse:
      return texts::ReasonInUse;
    case ErrorReason::ReadOnly:
      return texts::ReasonReadOnly;
    case ErrorReason::DiskFull:
      return texts::ReasonDiskFull;
    case ErrorReason::PathTooLong:
      return texts::ReasonPathTooLong;
    case ErrorReason::BadName:
      return texts::ReasonBadName;
    case ErrorReason::WriteProtected:
      return texts::ReasonWriteProtected;
    case ErrorReason::NotReady:
      return texts::ReasonNotReady;
    default:
      return nullptr;
  }
}

void AppendReason(std::string& out, const Error& error) {
  if (const char* words = ReasonWords(error.reason)) {
    out += words;
  } else if (error.reason == ErrorReason::NoSuchDrive && error.path.size() >= 2 && error.path[1] == ':') {
    out += texts::ReasonNoDrive;
    out.append(error.path, 0, 2);
  } else if (error.reason == ErrorReason::NoSuchDrive) {
    out += texts::ReasonNoSuchDrive;
  } else if (error.systemCode != 0) {
    out += texts::ReasonSystemCode;
    out += Decimal(error.systemCode);
  } else {
    out += texts::ReasonUnknown;
  }
}

// What the user can do about a failed write, where there is something.
const char* WriteHint(ErrorReason reason) {
  switch (reason) {
    case ErrorReason::NoSuchDrive:
    case ErrorReason::NoSuchNetworkPath:
    case ErrorReason::BadName:
      return texts::HintOtherFolder;
    case ErrorReason::AccessDenied:
      return texts::HintOtherFolderOrAdministrator;
    case ErrorReason::InUse:
      return texts::HintCloseProgram;
    case ErrorReason::DiskFull:
      return texts::HintFreeSpace;
    case ErrorReason::PathTooLong:
      return texts::HintShorterPath;
    case ErrorReason::WriteProtected:
      return texts::HintOtherDisk;
    default:
      return "";
  }
}

void AppendWriteMessage(std::string& out, const Error& error, std::string_view exampleFolder) {
  switch (error.reason) {
    case ErrorReason::NoSuchFolder:
      out += texts::FolderNotMade;
      AppendQuoted(out, FolderOf(error.path));
      out += ".";
      return;
    case ErrorReason::IsLink:
      AppendQuoted(out, error.path);
      out += texts::WriteThroughLink;
      return;
    case ErrorReason::NotAbsolute:
      AppendQuoted(out, error.path);
      out += texts::NotAbsolute;
      out += exampleFolder;
      out += ".";
      return;
    default:
      out += texts::WriteFailed;
      AppendQuoted(out, error.path);
      out += ": ";
      AppendReason(out, error);
      out += ".";
      out += WriteHint(error.reason);
  }
}

// Errors that name no file: one sentence for each kind.
const char* KindMessage(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Damaged:
      return texts::Damaged;
    case ErrorKind::Unsafe:
      return texts::UnsafeName;
    case ErrorKind::OutOfMemory:
      return texts::OutOfMemory;
    case ErrorKind::Io:
    case ErrorKind::Unsupported:
    case ErrorKind::Usage:
      break;
  }
  return texts::NotFinished;
}

}  // namespace

std::string ShortenPath(std::string_view path, size_t maxLength) {
  if (LengthOf(path) <= maxLength) return std::string(path);
  const size_t rootLength = RootLength(path);
  const std::string_view root = path.substr(0, rootLength);
  const std::vector<std::string_view> parts = PartsOf(path.substr(rootLength));
  if (parts.empty()) return CutMiddle(path, maxLength);
  const char separator = path.find('\\') != std::string_view::npos ? '\\' : '/';
  const std::string cut = std::string(Ellipsis) + separator;
  size_t room = maxLength > LengthOf(root) + 2 ? maxLength - LengthOf(root) - 2 : 0;
  // The file the user looks for, then the first folder they chose, then what else fits from the
  // end and from the start.
  if (LengthOf(parts.back()) > room || parts.size() == 1)
    return std::string(root) + cut + CutMiddle(parts.back(), room);
  size_t first = 0, last = parts.size() - 1;
  room -= LengthOf(parts[last]);
  if (first + 1 < last && LengthOf(parts[first]) <= room) room -= LengthOf(parts[first++]);
  while (last > first + 1 && LengthOf(parts[last - 1]) <= room) room -= LengthOf(parts[--last]);
  while (first + 1 < last && LengthOf(parts[first]) <= room) room -= LengthOf(parts[first++]);
  std::string shown(root);
  for (size_t i = 0; i < first; ++i) shown += parts[i];
  shown += cut;
  for (size_t i = last; i < parts.size(); ++i) shown += parts[i];
  return shown;
}

std::string UserMessage(const Error& error) {
  return UserMessage(error, texts::FallbackProgramFiles + InstallerSettings{}.folder + "\\");
}

std::string UserMessage(const Error& error, std::string_view exampleFolder) {
  if (error.path.empty()) return KindMessage(error.kind);
  std::string out;
  if (error.action == FileAction::Read) {
    out += texts::ReadFailed;
    AppendQuoted(out, error.path);
    out += ": ";
    AppendReason(out, error);
    out += ".";
  } else {
    AppendWriteMessage(out, error, exampleFolder);
  }
  return out;
}

}  // namespace szybki
