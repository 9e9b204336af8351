// TRegistry's bookkeeping: at most one key open, and it is closed by reopening, by changing the
// root and by the accessor going away; reading without an open key is an error, not a crash.
#include "platform/registry.h"

#include <gtest/gtest.h>

#include "testing/memory_registry.h"

namespace szybki {
namespace {

using testing::MemoryRegistry;

TEST(TRegistry, NeverLeavesAKeyOpen) {
  MemoryRegistry source;
  source.AddKey(RegistryRoot::CurrentUser, "A");
  source.AddKey(RegistryRoot::CurrentUser, "B");
  source.AddKey(RegistryRoot::LocalMachine, "C");
  {
    TRegistry registry(source);
    ASSERT_TRUE(registry.OpenKeyReadOnly("A"));
    ASSERT_TRUE(registry.OpenKeyReadOnly("B"));
    EXPECT_EQ(source.Closes(), 1);
    registry.SetRootKey(RegistryRoot::LocalMachine);
    EXPECT_EQ(source.Closes(), 2);
    ASSERT_TRUE(registry.OpenKeyReadOnly("C"));
    EXPECT_FALSE(registry.OpenKeyReadOnly("A"));  // only under CurrentUser
  }
  EXPECT_EQ(source.Opens(), 3);
  EXPECT_EQ(source.Closes(), 3);
}

TEST(TRegistry, ReadingWithoutAnOpenKeyFails) {
  MemoryRegistry source;
  TRegistry registry(source);
  EXPECT_EQ(registry.GetDataType("Desktop"), std::nullopt);
  Result<std::string> text = registry.ReadString("Desktop");
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().message, "Desktop: no registry key is open");
  EXPECT_TRUE(source.Log().empty());
}

}  // namespace
}  // namespace szybki
