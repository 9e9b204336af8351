// The ahead encoder hands back each entry's stream as the entry alone writes it, in plan order,
// whatever the thread count and the memory budget, and drops a stream past its limit.
#include "pack/ahead_encoder.h"

#include <gtest/gtest.h>

#include <string>

namespace szybki {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes `size` bytes that depend on its number, in small writes, or fails when size is negative.
class FakeEntry final : public EntrySource {
 public:
  FakeEntry(int number, int size) : number_(number), size_(size), name_("entry " + std::to_string(number)) {}
  const std::string& Name() const override { return name_; }
  int64_t UnpackedBytes() const override { return std::max(size_, 0); }
  bool Independent() const override { return true; }
  Result<MadeStream> WriteStream(OutputStream& stream, const std::function<void(int64_t)>&, int) override {
    if (size_ < 0) return Fail(ErrorKind::Io, name_ + ": cannot open");
    for (int i = 0; i < size_; ++i) {
      const auto byte = static_cast<uint8_t>(number_ * 31 + i);
      if (Status put = stream.Write(&byte, 1); !put) return std::unexpected(put.error());
    }
    return MadeStream{size_, static_cast<uint32_t>(number_)};
  }

 private:
  int number_, size_;
  std::string name_;
};

Bytes Expected(int number, int size) {
  Bytes bytes;
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(number * 31 + i));
  return bytes;
}

TEST(AheadEncoder, HandsBackEachStreamInPlanOrder) {
  EntryPlan plan;
  const int sizes[] = {300, 0, 5000, -1, 70, 1200, 9, 4000, 1, 800};
  for (int i = 0; i < 10; ++i) plan.push_back(std::make_unique<FakeEntry>(i, sizes[i]));
  struct Case {
    int threads;
    int64_t budget;
  };
  for (const Case c : {Case{1, 1 << 20}, Case{4, 1}, Case{4, 6000}, Case{32, 1 << 20}}) {
    AheadEncoder ahead(plan, c.threads, c.budget);
    for (int i = 0; i < 10; ++i) {
      AheadStream stream = ahead.Take(static_cast<size_t>(i));
      EXPECT_FALSE(stream.tooLarge);
      if (sizes[i] < 0) {
        ASSERT_FALSE(stream.made);
        EXPECT_EQ(stream.made.error().message, "entry 3: cannot open");
        continue;
      }
      ASSERT_TRUE(stream.made) << stream.made.error().message;
      EXPECT_EQ(stream.made->unpackedBytes, sizes[i]);
      EXPECT_EQ(stream.made->unpackedCrc, static_cast<uint32_t>(i));
      EXPECT_TRUE(stream.bytes == Expected(i, sizes[i])) << "entry " << i << ", " << c.threads << " threads";
    }
  }
}

// A file that grew after planning is not held past the limit: its stream is dropped, for the
// writer to make in order, and the entries around it are not affected.
TEST(AheadEncoder, DropsAStreamPastItsLimit) {
  EntryPlan plan;
  for (const int size : {100, 2000, 100})
    plan.push_back(std::make_unique<FakeEntry>(static_cast<int>(plan.size()), size));
  AheadEncoder ahead(plan, 3, 1 << 20, 1000);
  EXPECT_TRUE(ahead.Take(0).bytes == Expected(0, 100));
  AheadStream grown = ahead.Take(1);
  EXPECT_TRUE(grown.tooLarge);
  EXPECT_TRUE(grown.bytes.empty());
  EXPECT_TRUE(ahead.Take(2).bytes == Expected(2, 100));
}

// Stopping early (the writer failed) waits for the workers and leaves nothing running.
TEST(AheadEncoder, StopsWhenTheWriterStopsTaking) {
  EntryPlan plan;
  for (int i = 0; i < 50; ++i) plan.push_back(std::make_unique<FakeEntry>(i, 3000));
  {
    AheadEncoder ahead(plan, 4, 10000);
    EXPECT_TRUE(ahead.Take(0).bytes == Expected(0, 3000));
  }
  SUCCEED();
}

}  // namespace
}  // namespace szybki
