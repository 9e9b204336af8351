// Writes the fuzz targets' seeds into fuzz/seeds/<target>/: small slices of the shared corpus,
// packed by our encoder at each level, random valid streams from the test generator, hand-made
// edge cases of the format, and installers' payloads built with the archive writer. Run by
// fuzz/make-seeds; the LHA archives come from jlha there. Same corpus, same seeds.
//
//   fuzz_seed_maker CORPUS_DIR SEEDS_DIR
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/archive_writer.h"
#include "format/crc32.h"
#include "format/settings_record.h"
#include "format/uninstall_list.h"
#include "lzh/bit_writer.h"
#include "lzh/lzh_encoder.h"
#include "platform/bytes.h"
#include "platform/memory_stream.h"
#include "testing/lzh_stream_generator.h"

namespace {

using namespace szybki;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct Slice {
  std::string name;
  Bytes bytes;
};

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteSeed(const fs::path& folder, const std::string& name, const Bytes& bytes) {
  fs::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Two slices per corpus file: its head (headers, tables) and 6 KiB from its middle, which crosses
// the 8192-byte window only with its matches.
std::vector<Slice> CorpusSlices(const fs::path& corpus) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(corpus))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<Slice> slices;
  for (const fs::path& path : files) {
    const Bytes all = ReadFile(path);
    const size_t middle = all.size() / 2, size = std::min<size_t>(6144, all.size() - middle);
    slices.push_back(
        {path.filename().string() + "-head", Bytes(all.begin(), all.begin() + std::min<size_t>(2048, all.size()))});
    slices.push_back({path.filename().string() + "-middle", Bytes(all.begin() + middle, all.begin() + middle + size)});
  }
  return slices;
}

// The 4-byte UnpackedSize, then the bit stream.
Bytes Prefixed(int32_t unpackedSize, const Bytes& stream) {
  Bytes block(4 + stream.size());
  PutLe32(block.data(), static_cast<uint32_t>(unpackedSize));
  std::copy(stream.begin(), stream.end(), block.begin() + 4);
  return block;
}

Bytes PackedBlock(const Bytes& data, EncodeLevel level) {
  auto bits = LzhEncodeBytes(data, level);
  if (!bits) {
    std::fprintf(stderr, "seed_maker: the encoder failed: %s\n", bits.error().message.c_str());
    std::exit(1);
  }
  return Prefixed(static_cast<int32_t>(data.size()), *bits);
}

Bytes WithSize(int32_t unpackedSize, BitWriter bits) { return Prefixed(unpackedSize, bits.Take()); }

// A block whose three codes are each sent as one symbol (count 0): it yields `literal` for every
// code and reads no bits after its head.
BitWriter SingleSymbolBlock(int blockSize, int literal, int position) {
  BitWriter out;
  out.Put(16, static_cast<uint32_t>(blockSize));
  out.Put(5, 0);  // code-length code: one symbol
  out.Put(5, 0);
  out.Put(9, 0);  // literal/length code: one symbol
  out.Put(9, static_cast<uint32_t>(literal));
  out.Put(4, 0);  // position code: one symbol
  out.Put(4, static_cast<uint32_t>(position));
  return out;
}

// Edge cases of the PackedBlock that valid encoders rarely write.
std::vector<Slice> HandMadeBlocks() {
  return {
      {"empty", WithSize(0, {})},
      {"negative-size", WithSize(-5, {})},
      {"prefix-cut", {0x10, 0x00}},
      {"ten-65s", WithSize(10, SingleSymbolBlock(10, 65, 0))},
      {"match-256-distance-1", WithSize(20000, SingleSymbolBlock(0, 509, 0))},  // also a small bomb
      {"stream-ends-early", WithSize(100, SingleSymbolBlock(1, 65, 0))},
  };
}

std::vector<Slice> RandomBlocks() {
  std::vector<Slice> blocks;
  for (uint32_t seed = 1; seed <= 6; ++seed)
    blocks.push_back({"random-" + std::to_string(seed), testing::RandomLzhBlock(seed, 3000 * static_cast<int>(seed))});
  return blocks;
}

// With `checked`, as `szybki pack` writes it: integrity tags, and the integrity table for names
// too long for a tag.
Bytes Payload(const std::vector<std::pair<std::string, Bytes>>& entries, int32_t declared, bool checked = false) {
  MemoryStream out;
  ArchiveWriter writer(out);
  Status status = writer.WriteHeader(declared);
  for (const auto& [name, data] : entries) {
    std::optional<uint32_t> crc;
    if (checked) crc = Crc32Of(data);
    if (status) status = writer.WriteEntry(name, PackedBlock(data, EncodeLevel::Fast), crc);
  }
  if (status) status = writer.Finish();
  if (!status) {
    std::fprintf(stderr, "seed_maker: %s\n", status.error().message.c_str());
    std::exit(1);
  }
  return out.Bytes();
}

void PayloadSeeds(const fs::path& folder, const std::vector<Slice>& slices) {
  const Bytes& small = slices.front().bytes;
  const Bytes& other = slices.back().bytes;
  WriteSeed(folder, "header-only", Payload({}, 0));
  WriteSeed(folder, "three-entries",
            Payload({{"KESTRIX.EXE", small}, {"data\\a.txt", other}, {"data\\deep\\b.bin", {}}}, 3));
  WriteSeed(folder, "count-too-small", Payload({{"a", small}, {"b", other}}, 1));
  Bytes cut = Payload({{"one", small}, {"two", other}}, 2);
  cut.resize(cut.size() - 7);
  WriteSeed(folder, "last-entry-cut", cut);
  WriteSeed(folder, "checked-long-name",
            Payload({{"a.txt", small}, {"data\\" + std::string(70, 'n'), other}, {std::string(81, 'm'), {}}}, 3, true));
}

// A PackedBlock seeds both decoder targets; the differential one takes it after a mode byte of 0
// ("the block as it stands").
void WriteBlockSeed(const fs::path& seeds, const std::string& name, const Bytes& block) {
  WriteSeed(seeds / "lzh_decoder", name, block);
  Bytes tagged(block.size() + 1, 0x00);
  std::copy(block.begin(), block.end(), tagged.begin() + 1);
  WriteSeed(seeds / "lzh_differential", name, tagged);
}

// The stub's own readers: settings records as the builder writes them, uninstall lists (whole, and
// the body alone, which the target seals itself), and command lines of the installer and of
// Odinstaluj.exe.
void StubInputSeeds(const fs::path& seeds) {
  InstallerSettings branded;
  branded.title =
      "Edytor \xA3\xF3"
      "d\x9F";
  branded.exe = "BIN\\EDYTOR.EXE";
  branded.folder = "Edytor";
  branded.links = LinkExtension::Lnk;
  branded.uninstaller = true;
  branded.version = "2.1.0";
  branded.publisher = "Firma";
  InstallerSettings cyrillic;
  cyrillic.codePage = 1251;
  cyrillic.exe = "\xCF\xF0\xE8.txt";
  for (const auto& [name, settings] :
       {std::pair{"defaults", InstallerSettings{}}, std::pair{"branded", branded}, std::pair{"cyrillic", cyrillic}}) {
    const SettingsRecord record = *EncodeSettingsRecord(settings);
    WriteSeed(seeds / "settings_record", name, Bytes(record.begin(), record.end()));
  }
  UninstallList list;
  list.registryKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Edytor";
  list.title = "Edytor";
  list.folder = "C:\\Program Files\\Edytor\\";
  list.createdAbove = 1;
  list.files = {{"EDYTOR.EXE", 1000, true, 0x12345678}, {"dane\\a.txt", 3, false, 0}};
  list.folders = {"dane", ""};
  list.links = {{"C:\\Menu\\Edytor.lnk", 500, 0x9ABCDEF0}};
  for (const auto& [name, value] : {std::pair{"empty", UninstallList{}}, std::pair{"sample", list}}) {
    const Bytes bytes = *EncodeUninstallList(value);
    WriteSeed(seeds / "uninstall_list", name, bytes);
    WriteSeed(seeds / "uninstall_list", std::string(name) + "-body",
              Bytes(bytes.begin() + UninstallListHeaderSize, bytes.end() - 4));
  }
  const std::pair<const char*, std::string_view> lines[] = {
      {"silent", "/S /D=C:\\Gry\\KESTRIX"},
      {"every-switch", "/S \"/LOG=C:\\log.txt\" /NODESKTOP /NOSTARTMENU /D=C:\\Program Files\\X"},
      {"quoted-folder", "/S /D=\"C:\\Moja Gra\""},
      {"help", "/?"},
      {"uninstaller", "\"C:\\Program Files\\X\\Odinstaluj.exe\" /S"},
      {"second-run", "/_USUN=1F4 /S"},
  };
  for (const auto& [name, line] : lines) WriteSeed(seeds / "command_line", name, Bytes(line.begin(), line.end()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_seed_maker CORPUS_DIR SEEDS_DIR\n");
    return 2;
  }
  const fs::path seeds = argv[2];
  const std::vector<Slice> slices = CorpusSlices(argv[1]);
  for (const Slice& slice : slices) {
    WriteSeed(seeds / "roundtrip", slice.name,
              Bytes(slice.bytes.begin(), slice.bytes.begin() + std::min<size_t>(slice.bytes.size(), 1024)));
    WriteBlockSeed(seeds, slice.name + "-default", PackedBlock(slice.bytes, EncodeLevel::Default));
  }
  WriteBlockSeed(seeds, slices.front().name + "-fast", PackedBlock(slices.front().bytes, EncodeLevel::Fast));
  WriteBlockSeed(seeds, slices.front().name + "-best", PackedBlock(slices.front().bytes, EncodeLevel::Best));
  for (const auto& group : {HandMadeBlocks(), RandomBlocks()})
    for (const Slice& block : group) WriteBlockSeed(seeds, block.name, block.bytes);
  for (uint8_t seed = 1; seed <= 4; ++seed)  // the generator mode: odd first byte, seed, size
    WriteSeed(seeds / "lzh_differential", "generated-" + std::to_string(seed), {0x01, seed, 0, 0, 0, 0x00, 0x08});
  PayloadSeeds(seeds / "payload_reader", slices);
  StubInputSeeds(seeds);
  return 0;
}
