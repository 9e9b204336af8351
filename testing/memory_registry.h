// An in-memory RegistrySource for tests: keys and typed values set up by the test, a log of
// what a lookup asked, and counts of opened and closed keys so a test sees a key left open.
// Key paths match case-sensitively, unlike Windows, so that a test pins the exact text a lookup
// passes. A value can be made to fail when its data is fetched, to test that failures are absorbed.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry.h"

namespace szybki::testing {

class MemoryRegistry final : public RegistrySource {
 public:
  // Setting up; these neither log nor count.
  void AddKey(RegistryRoot root, const std::string& path);
  // Adds the key too. The data are stored as given (no NUL is added).
  void SetValue(RegistryRoot root, const std::string& path, const std::string& name, uint32_t type,
                std::vector<uint8_t> data);
  // A string value as Windows stores it: the text and one NUL.
  void SetString(RegistryRoot root, const std::string& path, const std::string& name, const std::string& text,
                 uint32_t type = RegSz);
  // Fetching the data of this value (in any key) fails from now on.
  void FailDataOf(const std::string& name) { failing_.insert(name); }
  // Fetching the data of this value answers this type instead, as if it was rewritten between
  // the type query and the read.
  void RetypeOnRead(const std::string& name, uint32_t type) { retyped_[name] = type; }

  // Inspecting. Log lines: "Open HKLM\path" (or HKCU), "Type name", "Data name", "Close HKLM\path".
  const std::vector<std::string>& Log() const { return log_; }
  int Opens() const { return opens_; }
  int Closes() const { return closes_; }

  // RegistrySource.
  std::optional<RegistryKey> OpenKeyReadOnly(RegistryRoot root, const std::string& path) override;
  std::optional<uint32_t> ValueType(RegistryKey key, const std::string& name) override;
  Result<RegistryData> ValueData(RegistryKey key, const std::string& name) override;
  void CloseKey(RegistryKey key) override;
  // Writing, logged as "Create HKCU\path", "Set name", "Delete HKCU\path". A key that has
  // sub-keys (another key below its path) is not deleted, as on Windows.
  Result<RegistryKey> CreateKey(RegistryRoot root, const std::string& path) override;
  Status SetValue(RegistryKey key, const char* name, uint32_t type, const std::vector<uint8_t>& data) override;
  Status DeleteKey(RegistryRoot root, const std::string& path) override;

  bool HasKey(RegistryRoot root, const std::string& path) const { return keys_.contains({root, path}); }
  // The value's data, or nothing when the key or the value is missing.
  std::optional<RegistryData> Value(RegistryRoot root, const std::string& path, const std::string& name) const;
  // Writing to this key fails from now on.
  void FailWritesTo(const std::string& path) { failingKeys_.insert(path); }

 private:
  using KeyName = std::pair<RegistryRoot, std::string>;
  const RegistryData* Find(RegistryKey key, const std::string& name) const;
  const KeyName& NameOf(RegistryKey key) const { return openKeys_.at(key); }

  std::map<KeyName, std::map<std::string, RegistryData>> keys_;
  std::map<RegistryKey, KeyName> openKeys_;
  std::set<std::string> failing_;
  std::set<std::string> failingKeys_;
  std::map<std::string, uint32_t> retyped_;
  std::vector<std::string> log_;
  RegistryKey nextKey_ = 1;
  int opens_ = 0;
  int closes_ = 0;
};

}  // namespace szybki::testing
