// Access to the Windows registry: `TRegistry`, the accessor the folder lookups use,
// over a narrow RegistrySource seam (the real registry on Win32, nothing on POSIX, an in-memory
// registry in tests). Texts (key paths, value names, string data) are 8-bit in the path encoding
// (platform/file_system.h: UTF-8 in the installer); the Win32 source converts them to and from the
// UTF-16 of the registry's W functions, so a string value's bytes here are 8-bit text.
// The lookups only read; writing is there for the uninstaller's entry in the list of installed programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

namespace szybki {

enum class RegistryRoot : uint8_t { LocalMachine, CurrentUser };

// Registry value types, as numbered by Windows.
inline constexpr uint32_t RegSz = 1;
inline constexpr uint32_t RegExpandSz = 2;
inline constexpr uint32_t RegBinary = 3;
inline constexpr uint32_t RegDword = 4;

// The largest value a source fetches: far above any path, and it keeps a hostile value from
// making us allocate without bound.
inline constexpr uint32_t MaxRegistryValueBytes = 64 * 1024;

// An open key as the source knows it (an HKEY on Win32); never 0.
using RegistryKey = uintptr_t;

struct RegistryData {
  uint32_t type;
  std::vector<uint8_t> bytes;
};

// The three questions a lookup asks, and closing what it opened.
class RegistrySource {
 public:
  virtual ~RegistrySource() = default;
  // Opens root\path for reading only; a missing key is never created. Nothing when it cannot be opened.
  virtual std::optional<RegistryKey> OpenKeyReadOnly(RegistryRoot root, const std::string& path) = 0;
  // The value's type; nothing when the value is missing or cannot be asked.
  virtual std::optional<uint32_t> ValueType(RegistryKey key, const std::string& name) = 0;
  // The value's type and data as they are at this moment (the value may have changed since
  // ValueType); an error naming the value when they cannot be fetched.
  virtual Result<RegistryData> ValueData(RegistryKey key, const std::string& name) = 0;
  virtual void CloseKey(RegistryKey key) = 0;

  // Writing. A source that cannot write (POSIX) refuses each as Unsupported.
  // Opens root\path for setting values, creating it (and its missing parents) when missing;
  // CloseKey closes it.
  // (Defined here, not in registry.cpp: an out-of-line virtual would make this class's type
  // information live only in the core, which is built without it.)
  virtual Result<RegistryKey> CreateKey(RegistryRoot, const std::string& path) { return Unwritable(path); }
  // Value names are the caller's literals (a const char*: no string is built for each call).
  virtual Status SetValue(RegistryKey, const char* name, uint32_t, const std::vector<uint8_t>&) {
    return Unwritable(name);
  }
  // Removes root\path with its values. A key that still has sub-keys is left alone (an error):
  // only what was written is ever removed. A missing key is no error.
  virtual Status DeleteKey(RegistryRoot, const std::string& path) { return Unwritable(path); }

 private:
  static std::unexpected<Error> Unwritable(const std::string& name) {
    return Fail(ErrorKind::Unsupported, name + ": this registry cannot be written");
  }
};

// A REG_SZ value: the text and its terminating NUL, as Windows stores it.
Status SetStringValue(RegistrySource& source, RegistryKey key, const char* name, const std::string& text);
Status SetDwordValue(RegistrySource& source, RegistryKey key, const char* name, uint32_t value);

// The machine's registry: Win32's, or on POSIX a registry in which no key opens.
RegistrySource& NativeRegistrySource();

// One accessor per lookup: a root, at most one open key, closed when the accessor goes, on every
// way out of the lookup.
class TRegistry {
 public:
  explicit TRegistry(RegistrySource& source) : source_(source) {}
  ~TRegistry() { CloseKey(); }
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // Changing the root closes the key opened below the old one.
  void SetRootKey(RegistryRoot root);
  // Closes any open key first; true when the key below the root is now open.
  bool OpenKeyReadOnly(const std::string& path);
  std::optional<uint32_t> GetDataType(const std::string& name);
  // The text of a string value (REG_SZ or REG_EXPAND_SZ, unexpanded) up to its first NUL; an
  // error when no key is open, the data cannot be fetched or is not a string by then.
  Result<std::string> ReadString(const std::string& name);
  void CloseKey();

 private:
  RegistrySource& source_;
  RegistryRoot root_ = RegistryRoot::CurrentUser;
  std::optional<RegistryKey> key_;
};

}  // namespace szybki
