// An interrupted `szybki pack` or `szybki extract`: the built program, sent SIGINT or SIGTERM
// while it writes a large file, leaves no temporary file, leaves the file it was writing absent
// or as it was, ends its progress line and ends by that signal (the shell sees 128 + signal).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "testing/test_support.h"

namespace szybki {
namespace {

namespace stdfs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Every temporary file below `folder`.
std::vector<std::string> TemporaryFilesIn(const stdfs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : stdfs::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().ends_with(".szybki-part")) names.push_back(entry.path().string());
  }
  return names;
}

// Bytes that compress somewhat and take the encoder and the decoder a while.
Bytes LargeInput(size_t size) {
  Bytes bytes(size);
  uint32_t x = 12345;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    bytes[i] = static_cast<uint8_t>((x >> 24) & 0x3F);
  }
  return bytes;
}

struct Interrupted {
  bool sawTemporary = false;
  int status = 0;
  std::string terminal;  // what it wrote to its standard error, a terminal
};

// Runs the program with standard error on a terminal, waits until a temporary file appears below
// `watch` (unless `unnamed`: files made without a name show none until complete) and the progress
// line has been drawn, then sends `signal`.
Interrupted RunAndInterrupt(const std::vector<std::string>& arguments, const stdfs::path& watch, int signal,
                            bool unnamed = false) {
  Interrupted run;
  int terminal = -1;
  pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    std::vector<char*> argv{const_cast<char*>(SZYBKI_CLI)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(SZYBKI_CLI, argv.data());
    _exit(127);
  }
  auto read = [&](int waitMs) {
    pollfd p{terminal, POLLIN, 0};
    char buffer[4096];
    while (poll(&p, 1, waitMs) > 0) {
      ssize_t got = ::read(terminal, buffer, sizeof buffer);
      if (got <= 0) break;
      run.terminal.append(buffer, static_cast<size_t>(got));
      waitMs = 0;
    }
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool ended = false;
  while (!run.sawTemporary && !ended && std::chrono::steady_clock::now() < deadline) {
    read(0);
    run.sawTemporary = !run.terminal.empty() && (unnamed || !TemporaryFilesIn(watch).empty());
    if (!run.sawTemporary) ended = waitpid(child, &run.status, WNOHANG) != 0;
    if (!run.sawTemporary && !ended) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (!ended) kill(child, signal);
  while (!ended && waitpid(child, &run.status, WNOHANG) == 0) read(10);
  read(10);
  close(terminal);
  return run;
}

void ExpectEndedBy(const Interrupted& run, int signal) {
  EXPECT_TRUE(run.sawTemporary) << "the run ended before it could be interrupted";
  EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signal) << "status " << run.status;
  ASSERT_FALSE(run.terminal.empty());
  EXPECT_EQ(run.terminal.back(), '\n') << "the progress line is ended";
}

class InterruptTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::WriteWholeFile(scratch / "in" / "big.bin", LargeInput(48u << 20)); }
  testing::ScratchFolder scratch;
};

TEST_F(InterruptTest, AnInterruptedPackLeavesNoTemporaryFileAndNoInstaller) {
  for (int signal : {SIGINT, SIGTERM}) {
    stdfs::create_directories(scratch / "out");
    Interrupted run = RunAndInterrupt(
        {"pack", (scratch / "in").string(), "-o", (scratch / "out" / "setup.exe").string()}, scratch / "out", signal);
    ExpectEndedBy(run, signal);
    EXPECT_EQ(TemporaryFilesIn(scratch / "out"), std::vector<std::string>{});
    EXPECT_FALSE(stdfs::exists(scratch / "out" / "setup.exe"));
  }
}

TEST_F(InterruptTest, AnInterruptedExtractLeavesNoTemporaryFileAndTheOldFileAsItWas) {
  const std::string setup = (scratch / "setup.exe").string();
  ASSERT_EQ(testing::Run(std::string(SZYBKI_CLI) + " pack " + (scratch / "in").string() + " -o " + setup + " --fast"),
            0);
  testing::WriteWholeFile(scratch / "dest" / "big.bin", Bytes{'o', 'l', 'd'});
  // One thread writes under a temporary name; on threads the file is made without one where the
  // file system can, and the interrupt comes once the progress line shows it decoding.
  for (const char* threads : {"1", "4"}) {
    Interrupted run = RunAndInterrupt({"extract", "--threads", threads, setup, (scratch / "dest").string()},
                                      scratch / "dest", SIGINT, threads[0] != '1');
    ExpectEndedBy(run, SIGINT);
    EXPECT_EQ(TemporaryFilesIn(scratch / "dest"), std::vector<std::string>{}) << threads;
    EXPECT_EQ(testing::ReadWholeFile(scratch / "dest" / "big.bin"), (Bytes{'o', 'l', 'd'})) << threads;
  }
}

}  // namespace
}  // namespace szybki
