// The two kinds of entry source and the planning that checks their names.
#include "pack/entry_sources.h"

#include <climits>

#include "format/crc32.h"
#include "format/entry_name.h"
#include "format/payload_format.h"
#include "lzh/lzh_decoder.h"
#include "pack/dir_walk.h"
#include "pack/installer_name.h"
#include "pack/lha/crc16.h"
#include "pack/lha/lha_format.h"
#include "platform/bytes.h"
#include "platform/memory_input_file.h"

namespace szybki {

namespace {

// Leaves the position just behind the prefix, where CarryVerbatim goes on writing the packed data.
// CheckLhaMember has limited the size to INT32_MAX, so the cast does not cut it.
Status PutPrefix(MemoryStream& block, int64_t unpacked) {
  uint8_t prefix[PackedBlockPrefixSize];
  PutLe32(prefix, static_cast<uint32_t>(unpacked));
  block.SetPosition(0);
  return block.Write(prefix, PackedBlockPrefixSize);
}

// Passes an input file through, folding each byte into a CRC-32 the first time it is read: the
// CRC of exactly the bytes the encoder took, in one pass.
class Crc32InputFile final : public InputFile {
 public:
  explicit Crc32InputFile(InputFile& input) : input_(input) {}
  int64_t Size() const override { return input_.Size(); }
  int64_t Position() const override { return input_.Position(); }
  Status Seek(int64_t position) override { return input_.Seek(position); }
  Result<int32_t> Read(void* buffer, int32_t n) override {
    const int64_t at = input_.Position();
    Result<int32_t> got = input_.Read(buffer, n);
    // Only bytes beyond covered_ are folded in. With covered_ at 100, a read of 70 bytes at 60
    // skips 40, folds the last 30 and moves covered_ to 130. A read that starts past covered_
    // would leave a gap, so it is not counted, and EncodeStream then finds the totals unequal.
    if (got && at <= covered_ && at + *got > covered_) {
      const int64_t skip = covered_ - at;
      crc_.Update(static_cast<const uint8_t*>(buffer) + skip, static_cast<size_t>(*got - skip));
      covered_ = at + *got;
    }
    return got;
  }
  int64_t Covered() const { return covered_; }
  uint32_t Crc() const { return crc_.Value(); }

 private:
  InputFile& input_;
  Crc32 crc_;
  // The CRC holds exactly the bytes from 0 up to this offset, each of them once.
  int64_t covered_ = 0;
};

// Encodes all of `input` into `stream`; the byte count is the one the encoder actually took (a
// file may change between the walk and now).
Result<MadeStream> EncodeStream(InputFile& input, EncodeLevel level, OutputStream& stream, const std::string& name,
                                const std::function<void(int64_t)>& progress, int threads) {
  Crc32InputFile counted(input);
  auto stats = LzhEncode(counted, level, stream, progress, threads);
  if (!stats) return std::unexpected(WithContext(stats.error(), name));
  // Tested on what was read, since a file can have grown after CheckEntrySize passed it. Part of
  // the output is in the stream by then, so a caller must not use it after an error.
  if (stats->inputBytes > INT32_MAX)
    return Fail(ErrorKind::Unsupported, name + ": larger than the 2 GiB an entry can hold");
  // Equal counts show that the CRC covers the same bytes the encoder reports, with no gap and
  // nothing read beyond them.
  if (counted.Covered() != stats->inputBytes)
    return Fail(ErrorKind::Io, name + ": not read from start to end in one pass");
  return MadeStream{stats->inputBytes, counted.Crc(), std::move(stats->segments)};
}

// Keeps only the way to the file and opens it in WriteStream, so a plan of many files does not
// hold them all open. name_ is the installer's name in the code page, while errors use the UTF-8
// file_.name.
class FileEntry final : public EntrySource {
 public:
  FileEntry(SourceFile file, std::string name, EncodeLevel level)
      : file_(std::move(file)), name_(std::move(name)), level_(level) {}
  const std::string& Name() const override { return name_; }
  // The size seen by the walk, so an estimate; the true count is in the MadeStream that
  // WriteStream returns.
  int64_t UnpackedBytes() const override { return file_.size; }
  Result<MadeStream> WriteStream(OutputStream& stream, const std::function<void(int64_t)>& progress,
                                 int threads) override {
    auto input = OpenSourceFile(file_);
    if (!input) return std::unexpected(input.error());
    return EncodeStream(**input, level_, stream, file_.name, progress, threads);
  }
  // Each WriteStream opens an input of its own, unlike LhaEntry, whose objects read through one
  // shared archive.
  bool Independent() const override { return true; }

 private:
  SourceFile file_;
  std::string name_;
  EncodeLevel level_;
};

// Decodes an -lh5- member with our decoder and compares size and CRC-16 with its header, so a
// damaged archive is caught here rather than by the person who runs the installer. The CRC-32 of
// the contents comes out of the same pass.
Result<uint32_t> CheckLh5Member(MemoryStream& block, const LhaMember& member, const std::string& shown) {
  // The caller's writes left the position at the end, and the decoder has to start at the prefix.
  block.SetPosition(0);
  Crc16OutputStream contents;
  // Decoded bytes go through the CRC-32 and on into contents, which counts them and takes the
  // CRC-16, so one decode feeds both.
  Crc32OutputStream crc32(&contents);
  if (auto decoded = LzhDecodeStream(block, crc32); !decoded)
    return std::unexpected(WithContext(decoded.error(), shown));
  if (contents.Written() != member.originalSize || contents.Crc() != member.crc)
    return Fail(ErrorKind::Damaged, shown + ": the packed data does not give the contents its CRC-16 names");
  return crc32.Crc();
}

// Turns one archive member into an entry: -lh5- data is checked and copied as it is, -lh0- data is
// checked and then encoded. The archive is held by reference and must outlive the entry.
class LhaEntry final : public EntrySource {
 public:
  LhaEntry(InputFile& archive, LhaMember member, std::string shown, EncodeLevel level)
      : archive_(archive), member_(std::move(member)), shown_(std::move(shown)), level_(level) {}
  const std::string& Name() const override { return member_.name; }
  int64_t UnpackedBytes() const override { return member_.originalSize; }
  Result<MadeStream> WriteStream(OutputStream& stream, const std::function<void(int64_t)>& progress,
                                 int threads) override {
    auto data = ReadLhaMemberData(archive_, member_);
    if (!data) return std::unexpected(WithContext(data.error(), shown_));
    // CheckLhaMember let only two methods into the plan, so whatever is not -lh5- here is -lh0-.
    Result<MadeStream> made = member_.method == lha::MethodLh5 ? CarryVerbatim(*data, stream)
                                                               : EncodeStored(*data, stream, progress, threads);
    // CarryVerbatim reports no progress of its own, so this single call brings the count to the
    // member's full size. An empty function is allowed and skipped.
    if (made && progress) progress(member_.originalSize);
    return made;
  }

 private:
  // The member is checked before its bytes go out: decoded from a block in memory, as the
  // installer will decode it.
  Result<MadeStream> CarryVerbatim(const std::vector<uint8_t>& data, OutputStream& stream) {
    MemoryStream block;
    if (auto prefix = PutPrefix(block, member_.originalSize); !prefix) return std::unexpected(prefix.error());
    if (auto put = block.Write(data.data(), static_cast<int32_t>(data.size())); !put)
      return std::unexpected(put.error());
    Result<uint32_t> crc = CheckLh5Member(block, member_, shown_);
    if (!crc) return std::unexpected(crc.error());
    // Only the packed data goes out; the prefix was put in the block for the trial decode alone.
    // Writing after the check means a damaged member leaves nothing in the stream.
    if (auto put = stream.Write(data.data(), static_cast<int32_t>(data.size())); !put)
      return std::unexpected(put.error());
    // The segment list is empty because no encoder ran; the CRC-32 is the one from the trial
    // decode.
    return MadeStream{member_.originalSize, *crc, {}};
  }
  Result<MadeStream> EncodeStored(const std::vector<uint8_t>& data, OutputStream& stream,
                                  const std::function<void(int64_t)>& progress, int threads) {
    // Stored bytes are the contents themselves, so size and CRC-16 are compared directly, before
    // the encoder spends any time on them.
    if (static_cast<int64_t>(data.size()) != member_.originalSize || Crc16(data) != member_.crc)
      return Fail(ErrorKind::Damaged, shown_ + ": the stored data does not match its size and CRC-16");
    MemoryInputFile input(data);
    return EncodeStream(input, level_, stream, shown_, progress, threads);
  }

  InputFile& archive_;
  LhaMember member_;
  std::string shown_;
  EncodeLevel level_;
};

Status CheckLhaMember(const LhaMember& member) {
  const std::string& shown = member.name;
  if (member.method != lha::MethodLh5 && member.method != lha::MethodLh0)
    return Fail(ErrorKind::Unsupported, shown + ": method " + member.method + " is not carried (only -lh5- and -lh0-)");
  // The packed limit is lower by the prefix size, so that prefix and data together still fit an
  // int32_t in CarryVerbatim's block.
  if (member.originalSize > INT32_MAX || member.packedSize > INT32_MAX - PackedBlockPrefixSize)
    return Fail(ErrorKind::Unsupported, shown + ": larger than the 2 GiB an entry can hold");
  return CheckEntryName(member.name);
}

// Keeps the plan's order, so that in PlanFolder name i belongs to shown[i].
std::vector<std::string> NamesOf(const EntryPlan& plan) {
  std::vector<std::string> names;
  for (const auto& entry : plan) names.push_back(entry->Name());
  return names;
}

}  // namespace

namespace {

// One error holding each refusal on a line of its own, of the first one's kind.
Error OneLinePerRefusal(const std::vector<Error>& refused) {
  // refused must not be empty, as front() is read; both callers test that first. With an Unsafe
  // refusal followed by an Io one, the whole error is Unsafe.
  Error all{refused.front().kind, ""};
  for (const Error& error : refused) all.message += (all.message.empty() ? "" : "\n") + error.message;
  return all;
}

Status CheckEntrySize(const SourceFile& file) {
  // 2147483647 bytes still pass, one more is refused. EncodeStream applies the same limit again to
  // what it reads.
  if (file.size <= INT32_MAX) return {};
  return Fail(ErrorKind::Unsupported, file.name + ": has " + std::to_string(file.size) +
                                          " bytes, more than the 2 GiB (" + std::to_string(INT32_MAX) +
                                          " bytes) an installer entry can hold");
}

}  // namespace

// Gathers the refusals of the walk, the names and the sizes before failing, so the caller sees
// them together. Only a folder that WalkFolder cannot open ends it at once. A plan is returned
// only when nothing was refused.
Result<EntryPlan> PlanFolder(const std::filesystem::path& folder, int codePage, EncodeLevel level,
                             FolderPlanNotes* notes, const ExcludePatterns& exclude) {
  auto listing = WalkFolder(folder);
  if (!listing) return std::unexpected(listing.error());
  // Has to come before the listing is used: the notes, the refusals and the files below are all
  // taken from what the exclude patterns leave.
  const int excluded = ApplyExclude(exclude, *listing, Utf8FromPath(folder));
  // Filled in before the checks, so the caller has the notes even when the plan is then refused.
  if (notes) *notes = FolderPlanNotes{listing->emptyFolders, excluded};
  std::vector<Error> refused = std::move(listing->refused);
  EntryPlan plan;
  std::vector<std::string> shown;
  for (SourceFile& file : listing->files) {
    auto name = InstallerNameFromUtf8(file.name, codePage);
    Status size = CheckEntrySize(file);
    // Name and size are judged separately, so a file failing both gives two messages.
    if (!name) refused.push_back(name.error());
    if (!size) refused.push_back(size.error());
    if (name && size) {
      // Must come before file is moved into the entry. It grows together with plan, which lets
      // CheckNamesDistinct pair each code page name with its UTF-8 form.
      shown.push_back(file.name);
      plan.push_back(std::make_unique<FileEntry>(std::move(file), std::move(*name), level));
    }
  }
  if (auto distinct = CheckNamesDistinct(NamesOf(plan), shown); !distinct) refused.push_back(distinct.error());
  if (!refused.empty()) return std::unexpected(OneLinePerRefusal(refused));
  return plan;
}

// Each entry copies its member but refers to the archive, so archive must stay open until the plan
// has been written, while members may go earlier.
Result<EntryPlan> PlanLhaArchive(InputFile& archive, const std::string& archiveName,
                                 const std::vector<LhaMember>& members, EncodeLevel level) {
  EntryPlan plan;
  std::vector<Error> refused;
  for (const LhaMember& member : members) {
    // A folder member has no contents to carry, so it gives neither an entry nor a refusal.
    if (member.IsFolder()) continue;
    std::string shown = archiveName + ": " + member.name;
    if (auto ok = CheckLhaMember(member); !ok) {
      // CheckLhaMember's own messages open with the member's name, so only the archive's name is
      // added here; shown would name the member twice.
      refused.push_back(WithContext(ok.error(), archiveName));
      continue;
    }
    plan.push_back(std::make_unique<LhaEntry>(archive, member, shown, level));
  }
  if (auto distinct = CheckNamesDistinct(NamesOf(plan)); !distinct)
    refused.push_back(WithContext(distinct.error(), archiveName));
  if (!refused.empty()) return std::unexpected(OneLinePerRefusal(refused));
  return plan;
}

}  // namespace szybki
