// `szybki extract --threads N` against a process that keeps swapping the target folder with a
// link to a folder outside (renameat2 RENAME_EXCHANGE in a loop) once the run has begun writing:
// every file must land below the folder the run opened, none outside, whatever the swaps.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "testing/test_support.h"

namespace szybki {
namespace {

namespace stdfs = std::filesystem;

// Files in a few folders and at the top, each with bytes of its own.
void MakeSource(const stdfs::path& source, int files) {
  for (int i = 0; i < files; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    const stdfs::path path = i % 3 == 0 ? source / name : source / ("d" + std::to_string(i % 17)) / name;
    const std::string text = "file " + std::to_string(i) + " of the race\n";
    testing::WriteWholeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
  }
}

size_t FilesBelow(const stdfs::path& folder) {
  size_t n = 0;
  for (const auto& entry : stdfs::recursive_directory_iterator(folder)) n += entry.is_regular_file() ? 1 : 0;
  return n;
}

bool AnythingIn(const stdfs::path& folder) {
  std::error_code error;
  return stdfs::directory_iterator(folder, error) != stdfs::directory_iterator();
}

// Swaps `a` and `b` until told to stop, starting once `a` holds something; leaves them as found.
class Exchanger {
 public:
  Exchanger(stdfs::path a, stdfs::path b) : a_(std::move(a)), b_(std::move(b)), thread_([this] { Run(); }) {}
  ~Exchanger() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  long Swaps() const { return swaps_; }

 private:
  void Run() {
    while (!stop_ && !AnythingIn(a_)) std::this_thread::yield();
    while (!stop_) Swap();
    if (swaps_ % 2 != 0) Swap();
  }
  void Swap() {
    if (renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE) == 0) ++swaps_;
  }

  stdfs::path a_, b_;
  std::atomic<bool> stop_{false};
  long swaps_ = 0;
  std::thread thread_;
};

TEST(ExtractRaceTest, ATargetSwappedForALinkMidRunSendsNothingOutside) {
  testing::ScratchFolder dir;
  constexpr int Files = 3000;
  MakeSource(dir / "src", Files);
  const stdfs::path setup = dir / "setup.exe";
  ASSERT_EQ(testing::Run(std::string(SZYBKI_CLI) + " pack " + (dir / "src").string() + " -o " + setup.string()), 0);
  // Bounded: a few runs, each as long as one extraction of small files.
  for (int round = 0; round < 3; ++round) {
    const stdfs::path target = dir / ("T" + std::to_string(round)), outside = dir / ("outside" + std::to_string(round));
    const stdfs::path link = dir / ("L" + std::to_string(round));
    stdfs::create_directory(target);
    stdfs::create_directory(outside);
    stdfs::create_directory_symlink(outside, link);
    testing::Outcome run{};
    long swaps = 0;
    {
      Exchanger exchanger(target, link);
      run = testing::RunCapturing(
          std::string(SZYBKI_CLI) + " extract --threads 4 " + setup.string() + " " + target.string(), dir.path());
      exchanger.Stop();
      swaps = exchanger.Swaps();
    }
    ASSERT_FALSE(stdfs::is_symlink(target)) << "the exchanger left the folders swapped";
    EXPECT_GT(swaps, 0) << "the run ended before the folders were swapped";
    EXPECT_EQ(FilesBelow(outside), 0u) << "round " << round << ", " << swaps << " swaps, exit " << run.exitCode << ": "
                                       << run.err;
    // Refusing the run is sound as well; success means every file is where it was opened.
    if (run.exitCode == 0) {
      EXPECT_EQ(FilesBelow(target), static_cast<size_t>(Files)) << "round " << round;
    }
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.err;
  }
}

}  // namespace
}  // namespace szybki
