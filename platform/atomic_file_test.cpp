// The temporary file beside a file being written: created exclusively under a name of the run's
// own, so that two writers of one name never share a temporary file, a name found taken is never
// opened nor removed, and errors name the file the caller asked for.
#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "testing/memory_file_system.h"
#include "testing/test_support.h"

namespace szybki {
namespace {

namespace stdfs = std::filesystem;
using testing::MemoryFileSystem;

std::string Native(std::string path) {
#ifdef _WIN32
  for (char& c : path) c = c == '/' ? '\\' : c;
  return "C:" + path;
#else
  return path;
#endif
}

Status Put(OutputStream& out, const std::string& text) {
  return out.Write(text.data(), static_cast<int32_t>(text.size()));
}

// Two writers of one file, interleaved: the first has written half when the second writes the
// file whole; then the first finishes. Each rename must carry one writer's bytes only.
struct Interleaved {
  Status first, second;
  std::string afterSecond;  // the file once the second writer had finished
};

template <class ReadFile>
Interleaved WriteInterleaved(FileSystem& fs, const std::string& path, ReadFile read) {
  Interleaved run;
  run.first = WriteFileAtomically(fs, path, [&](OutputStream& out) -> Status {
    if (Status put = Put(out, "AAAA"); !put) return put;
    run.second = WriteFileAtomically(fs, path, [&](OutputStream& other) { return Put(other, "BBBBBBBB"); });
    run.afterSecond = read();
    return Put(out, "aaaa");
  });
  return run;
}

void ExpectEachWholeAndTheLastOneKept(const Interleaved& run, const std::string& final) {
  ASSERT_TRUE(run.second.has_value()) << run.second.error().message;
  EXPECT_EQ(run.afterSecond, "BBBBBBBB");
  if (run.first) {
    EXPECT_EQ(final, "AAAAaaaa") << "the writer that finished last leaves its bytes, whole";
  } else {
    EXPECT_EQ(final, "BBBBBBBB") << "the writer that succeeded finds its bytes, whole: " << run.first.error().message;
  }
}

TEST(AtomicFileTest, TwoWritersOfOneNameEachLeaveOnlyTheirOwnBytes) {
  MemoryFileSystem fs;
  fs.AddFolder(Native("/dest"));
  const std::string path = Native("/dest/a.txt");
  auto read = [&] {
    const std::vector<uint8_t>* bytes = fs.File(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<missing>";
  };
  Interleaved run = WriteInterleaved(fs, path, read);
  ExpectEachWholeAndTheLastOneKept(run, read());
  EXPECT_EQ(fs.Files(), std::set<std::string>{path});
}

TEST(AtomicFileTest, TwoWritersOfOneNameOnTheDiskEachLeaveOnlyTheirOwnBytes) {
  testing::ScratchFolder scratch;
  const stdfs::path& root = scratch.path();
  const std::string path = (root / "a.txt").string();
  auto read = [&] {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  Interleaved run = WriteInterleaved(NativeFileSystem(), path, read);
  ExpectEachWholeAndTheLastOneKept(run, read());
  EXPECT_EQ(std::distance(stdfs::directory_iterator(root), {}), 1) << "no temporary file is left";
}

// The fake hands out tokens 1, 2, 3, ...: what is planted at the first names is someone else's,
// and stays exactly as it was.
TEST(AtomicFileTest, NamesFoundTakenAreSkippedAndNeverTouched) {
  MemoryFileSystem fs;
  const std::string path = Native("/dest/a.txt");
  const std::string taken1 = Native("/dest/") + TemporaryNameFor("a.txt", 1, 16);
  const std::string taken2 = Native("/dest/") + TemporaryNameFor("a.txt", 2, 16);
  EXPECT_EQ(TemporaryNameFor("a.txt", 1, 16), "a.txt.0000000000000001.szybki-part");
  fs.AddFile(taken1, {'x'});
  fs.AddLink(taken2);
  ASSERT_TRUE(WriteFileAtomically(fs, path, [](OutputStream& out) { return Put(out, "new"); }).has_value());
  EXPECT_EQ(*fs.File(path), (std::vector<uint8_t>{'n', 'e', 'w'}));
  EXPECT_EQ(*fs.File(taken1), std::vector<uint8_t>{'x'});
  EXPECT_TRUE(fs.IsLink(taken2));
  EXPECT_EQ(fs.Files(), (std::set<std::string>{path, taken1}));
  EXPECT_TRUE(fs.LogOf("Remove").empty());
}

TEST(AtomicFileTest, WhenEveryNameIsTakenTheErrorNamesTheFileAndNothingIsRemoved) {
  MemoryFileSystem fs;
  const std::string path = Native("/dest/a.txt");
  for (uint64_t token = 1; token <= TemporaryNameAttempts; ++token)
    fs.AddFile(Native("/dest/") + TemporaryNameFor("a.txt", token, 16), {});
  const std::set<std::string> before = fs.Files();
  Status written = WriteFileAtomically(fs, path, [](OutputStream& out) { return Put(out, "new"); });
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().kind, ErrorKind::Io);
  EXPECT_TRUE(written.error().message.starts_with(path + ": no temporary name is free")) << written.error().message;
  EXPECT_EQ(fs.Files(), before);
}

// A failed write removes its own temporary file and nothing else; the error names the file.
TEST(AtomicFileTest, AFailedWriteRemovesOnlyItsOwnTemporaryFile) {
  MemoryFileSystem fs;
  const std::string path = Native("/dest/a.txt");
  fs.AddFile(path, {'o', 'l', 'd'});
  fs.LimitSpace(fs.UsedSpace() + 2);
  Status written = WriteFileAtomically(fs, path, [](OutputStream& out) { return Put(out, "new"); });
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().message, path + ": cannot write: the disk is full");
  EXPECT_EQ(fs.Files(), std::set<std::string>{path});
  EXPECT_EQ(fs.LogOf("Remove"), std::vector<std::string>{Native("/dest/") + TemporaryNameFor("a.txt", 1, 16)});
}

#ifndef _WIN32
// On Linux a file of the extraction on threads has no name while it is written, so nothing can
// meet it; finished, it takes its own name, or, with a file there, replaces it through a temporary
// name as a named one would: a read-only one is refused and kept, a failed write leaves nothing.
TEST(AtomicFileTest, AnUnnamedFileAppearsOnlyWhenFinishedAndReplacesAsANamedOneWould) {
  const struct {
    const char* what;
    const char* there;  // the file at the name before, if any
    bool readOnly, writeFails;
    const char* after;  // the file at the name after
    const char* error;  // part of the error, if it fails
  } cases[] = {{"fresh", nullptr, false, false, "new", nullptr},
               {"replacing", "old", false, false, "new", nullptr},
               {"read-only", "old", true, false, "old", ": is read-only, not replaced"},
               {"failed write", "old", false, true, "old", "no room"}};
  for (const auto& c : cases) {
    testing::ScratchFolder scratch;
    const stdfs::path file = scratch.path() / "a.txt";
    if (c.there) std::ofstream(file) << c.there;
    if (c.readOnly) stdfs::permissions(file, stdfs::perms::owner_read);
    Result<std::unique_ptr<Folder>> folder = NativeFileSystem().OpenFolder(scratch.path().string());
    ASSERT_TRUE(folder.has_value());
    ASSERT_TRUE((*folder)->MakesUnnamed()) << "this machine's file system makes files without a name";
    Result<TemporaryFile> made = CreateUnnamedOrTemporaryIn(NativeFileSystem(), **folder, "a.txt");
    ASSERT_TRUE(made.has_value()) << made.error().message;
    EXPECT_TRUE(made->name.empty()) << c.what;
    ASSERT_TRUE(Put(*made->file, "new").has_value());
    EXPECT_EQ(std::distance(stdfs::directory_iterator(scratch.path()), {}), c.there ? 1 : 0) << c.what;
    Status written = c.writeFails ? Fail(ErrorKind::Io, "no room") : Status();
    Status done = FinishUnnamedOrTemporary(NativeFileSystem(), **folder, *made, std::move(written));
    EXPECT_EQ(done.has_value(), c.error == nullptr) << c.what;
    if (!done) {
      EXPECT_NE(done.error().message.find(c.error), std::string::npos) << c.what << done.error().message;
      EXPECT_EQ(done.error().path, file.string()) << c.what;
    }
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.after) << c.what;
    EXPECT_EQ(std::distance(stdfs::directory_iterator(scratch.path()), {}), 1) << c.what << ": only the file";
    if (c.readOnly) stdfs::permissions(file, stdfs::perms::owner_all);
  }
}
#endif

#ifdef _WIN32
// The ANSI functions take at most 259 characters: a long path gets a shorter temporary name, and
// one with no room even for that is an error naming the file, never the temporary name.
TEST(AtomicFileTest, LongWindowsPathsGetAShorterNameOrAnErrorNamingTheFile) {
  MemoryFileSystem fs;
  const std::string folder = "C:\\" + std::string(200, 'f');
  fs.AddFolder(folder);
  // The folder's path with its separator, the name, "." and ".szybki-part", and the hex digits.
  const size_t room = 259 - (folder.size() + 1) - 1 - 12;
  const std::string roomy = folder + "\\" + std::string(room - 16, 'n');
  const std::string tight = folder + "\\" + std::string(room - 8, 'n');
  const std::string over = tight + "n";
  for (const std::string& path : {roomy, tight}) {
    Status written = WriteFileAtomically(fs, path, [](OutputStream& out) { return Put(out, "x"); });
    ASSERT_TRUE(written.has_value()) << written.error().message;
    for (const std::string& created : fs.LogOf("CreateExclusiveIn")) EXPECT_LE(created.size(), 259u);
  }
  Status written = WriteFileAtomically(fs, over, [](OutputStream& out) { return Put(out, "x"); });
  ASSERT_FALSE(written.has_value());
  EXPECT_TRUE(written.error().message.starts_with(over + ": too long a path")) << written.error().message;
}
#endif

}  // namespace
}  // namespace szybki
