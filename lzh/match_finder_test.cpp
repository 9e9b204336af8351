// The match finder's searches on hand-made windows: the improvements along the chain, the
// longest match of every distance class, which lets the parser price a farther but
// cheaper-coded distance, and the deep search along the 4-byte chains.
#include "lzh/match_finder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory_input_file.h"

namespace szybki {
namespace {

// "needle!!" 5000 bytes back, "needle?" 10 bytes back, then "needle!!" again at the probe.
std::vector<uint8_t> TwoEarlierCopies() {
  std::string text = "needle!!";
  text += std::string(5000 - 8, '.');
  text += "needle?.._";
  const size_t probe = text.size();
  text += "needle!!";
  EXPECT_EQ(probe, 5010u);
  return {text.begin(), text.end()};
}

class MatchFinderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window_.Fill(0));
    finder_.InsertUpTo(Probe);
  }
  static constexpr int64_t Probe = 5010;
  std::vector<uint8_t> data_ = TwoEarlierCopies();
  MemoryInputFile input_{data_};
  InputWindow window_{input_, 1 << 14};
  MatchFinder finder_{window_, 64, 256};
};

TEST_F(MatchFinderTest, AllListsLengthImprovementsNearestFirst) {
  MatchCandidate found[16];
  ASSERT_EQ(finder_.All(Probe, 8, found, 16), 2);
  EXPECT_EQ(found[0].length, 6);  // "needle" 10 back
  EXPECT_EQ(found[0].distance, 10);
  EXPECT_EQ(found[1].length, 8);  // "needle!!" 5010 back
  EXPECT_EQ(found[1].distance, 5010);
}

TEST_F(MatchFinderTest, AllByClassKeepsAFartherShorterMatchOfAnotherClass) {
  MatchCandidate found[lzh::PositionSymbols];
  // Limited to 6 bytes, the far copy is no longer than the near one: All drops it, AllByClass
  // keeps it, since its distance class may have the shorter code.
  MatchCandidate improvements[16];
  EXPECT_EQ(finder_.All(Probe, 6, improvements, 16), 1);
  ASSERT_EQ(finder_.AllByClass(Probe, 6, found), 2);
  EXPECT_EQ(found[0].distance, 10);
  EXPECT_EQ(found[1].length, 6);
  EXPECT_EQ(found[1].distance, 5010);
}

// A long match behind many copies of its first three bytes only: the 3-byte chain spends its
// candidates on those, the 4-byte chain holds none of them.
TEST(MatchFinderDeep, FindsTheLongMatchBehindCopiesOfItsFirstThreeBytes) {
  std::string text = "abcdefgh" + std::string(100, '.');
  for (int i = 0; i < 100; ++i) text += std::string("abc") + static_cast<char>('A' + i % 20) + ".";
  const auto probe = static_cast<int64_t>(text.size());
  text += "abcdefgh";
  const std::vector<uint8_t> data(text.begin(), text.end());
  MemoryInputFile input(data);
  InputWindow window(input, 1 << 14);
  ASSERT_TRUE(window.Fill(0));
  MatchFinder finder(window, 64, 256, true);
  finder.InsertUpTo(probe);
  MatchCandidate found[16];
  ASSERT_EQ(finder.All(probe, 8, found, 16), 1);  // the nearest "abc", and no further
  EXPECT_EQ(found[0].length, 3);
  ASSERT_EQ(finder.Deep(probe, 8, found, 16), 2);
  EXPECT_EQ(found[0].length, 3);
  EXPECT_EQ(found[0].distance, 5);
  EXPECT_EQ(found[1].length, 8);
  EXPECT_EQ(found[1].distance, probe);
  // Within a short limit it finds what All finds.
  ASSERT_EQ(finder.Deep(probe, 3, found, 16), 1);
  EXPECT_EQ(found[0].distance, 5);
}

}  // namespace
}  // namespace szybki
