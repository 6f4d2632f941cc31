/*
 * Tests ZipArchive, a reader over an archive held in memory, against archives that libzip writes
 * through make_zip. open takes a cap on the number of entries, and read takes a byte limit per
 * entry. The tests cover listing in archive order, exact name lookup, both bounds, and refusal
 * with distinct error kinds for headers that lie about size, damaged data and inputs that are not
 * archives. patch_declared_size edits raw header bytes to build the lying archives.
 */
#include "util/zip.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumara {
namespace {

// One entry for make_zip. store selects no compression, so the entry's bytes appear verbatim in
// the archive.
struct Entry {
  std::string name;
  std::string data;
  bool store = false;  // stored instead of deflated
};

// Writes a real archive into memory with libzip.
std::vector<std::uint8_t> make_zip(const std::vector<Entry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (buffer == nullptr) throw std::runtime_error("buffer source");
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("open for writing");
  zip_source_keep(buffer);  // keep the bytes after zip_close
  for (const auto& entry : entries) {
    // libzip reads this buffer only when zip_close writes the archive, so the entry strings must
    // outlive that call.
    zip_source_t* data = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
    // ZIP_FL_OVERWRITE replaces an earlier entry of the same name instead of failing.
    const zip_int64_t index =
        zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) throw std::runtime_error("add entry");
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                             entry.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  // zip_close writes the archive into the buffer source; without the earlier keep, it would also
  // free that source.
  if (zip_close(archive) != 0) throw std::runtime_error("close");
  std::vector<std::uint8_t> bytes;
  // Reopens the kept source to copy out the finished bytes: seek to the end for the size, then
  // back to the start to read.
  if (zip_source_open(buffer) != 0) throw std::runtime_error("reopen");
  zip_source_seek(buffer, 0, SEEK_END);
  bytes.resize(static_cast<std::size_t>(zip_source_tell(buffer)));
  zip_source_seek(buffer, 0, SEEK_SET);
  zip_source_read(buffer, bytes.data(), bytes.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  zip_error_fini(&error);
  return bytes;
}

// Writes a 32-bit value little-endian, as zip headers store it; at() throws rather than write out
// of range.
void put_u32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint16_t get_u16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes.at(at) | (bytes.at(at + 1) << 8));
}

// Rewrites the uncompressed size of `name` in its local header and its central directory
// record, leaving the data alone: a header that lies about what the entry inflates to.
void patch_declared_size(std::vector<std::uint8_t>& bytes, const std::string& name,
                         std::uint32_t size) {
  int patched = 0;
  // Scans every offset for a local header signature (PK then bytes 3, 4) or a central directory
  // signature (PK then bytes 1, 2).
  for (std::size_t at = 0; at + 46 <= bytes.size(); ++at) {
    const bool local =
        bytes[at] == 'P' && bytes[at + 1] == 'K' && bytes[at + 2] == 3 && bytes[at + 3] == 4;
    const bool central =
        bytes[at] == 'P' && bytes[at + 1] == 'K' && bytes[at + 2] == 1 && bytes[at + 3] == 2;
    if (!local && !central) continue;
    // The name follows a 30-byte local header or a 46-byte central record. Its length sits at
    // offset 26 or 28, and the uncompressed size sits at offset 22 or 24.
    const std::size_t name_at = at + (local ? 30 : 46);
    const std::uint16_t name_length = get_u16(bytes, at + (local ? 26 : 28));
    if (name_length != name.size() ||
        std::memcmp(bytes.data() + name_at, name.data(), name.size()) != 0)
      continue;
    put_u32(bytes, at + (local ? 22 : 24), size);
    ++patched;
  }
  // Exactly one local header and one central record should match; any other count means the
  // archive is not laid out as assumed.
  if (patched != 2) throw std::runtime_error("headers of " + name + " not found");
}

std::span<const std::uint8_t> view(const std::vector<std::uint8_t>& bytes) {
  return bytes;
}

std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(ZipArchive, ListsAndReadsEntriesInArchiveOrder) {
  const std::string big(200000, 'x');
  const auto bytes = make_zip({{"b.json", R"({"k":1})"},
                               {"dir/a.bin", big, true},
                               {"empty.txt", ""},
                               {"ünï.txt", "utf-8 name"}});
  auto archive = ZipArchive::open(view(bytes), 4);
  ASSERT_TRUE(archive) << archive.error().message;
  EXPECT_EQ(archive->size(), 4u);
  EXPECT_EQ(archive->names(),
            (std::vector<std::string>{"b.json", "dir/a.bin", "empty.txt", "ünï.txt"}));
  // declared_size reports the size the header gives, here 200000 for the stored entry.
  EXPECT_EQ(archive->declared_size("dir/a.bin"), 200000u);
  EXPECT_EQ(archive->declared_size("empty.txt"), 0u);

  auto json = archive->read("b.json", 1024);
  ASSERT_TRUE(json) << json.error().message;
  EXPECT_EQ(as_text(*json), R"({"k":1})");
  auto stored = archive->read("dir/a.bin", 200000);  // the limit may equal the size
  ASSERT_TRUE(stored) << stored.error().message;
  EXPECT_EQ(as_text(*stored), big);
  // A limit of zero still reads an empty entry.
  auto empty = archive->read("empty.txt", 0);
  ASSERT_TRUE(empty) << empty.error().message;
  EXPECT_TRUE(empty->empty());
  auto named = archive->read("ünï.txt", 100);
  ASSERT_TRUE(named);
  EXPECT_EQ(as_text(*named), "utf-8 name");

  // A moved archive keeps working; reading the same entry twice gives the same bytes.
  ZipArchive moved = std::move(*archive);
  auto again = moved.read("b.json", 1024);
  ASSERT_TRUE(again);
  EXPECT_EQ(as_text(*again), R"({"k":1})");
}

TEST(ZipArchive, MissingEntry) {
  const auto bytes = make_zip({{"a.json", "{}"}});
  auto archive = ZipArchive::open(view(bytes), 10);
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->declared_size("b.json"), std::nullopt);
  EXPECT_EQ(archive->declared_size("A.JSON"), std::nullopt);  // names are exact
  auto read = archive->read("b.json", 100);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, ZipError::Kind::Missing);
}

TEST(ZipArchive, RefusesMoreEntriesThanTheCap) {
  const auto bytes = make_zip({{"1", "a"}, {"2", "b"}, {"3", "c"}});
  // The cap is inclusive: three entries are refused at a cap of 2 and open at a cap of 3.
  auto refused = ZipArchive::open(view(bytes), 2);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ZipError::Kind::TooManyEntries);
  EXPECT_TRUE(ZipArchive::open(view(bytes), 3));
}

TEST(ZipArchive, RefusesEntryDeclaredLargerThanTheLimit) {
  const auto bytes = make_zip({{"big.txt", std::string(5000, 'y')}});
  auto archive = ZipArchive::open(view(bytes), 1);
  ASSERT_TRUE(archive);
  // The declared 5000 bytes exceed the limit of 4999, so the read fails as TooLarge; a limit of
  // exactly 5000 succeeds.
  auto read = archive->read("big.txt", 4999);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, ZipError::Kind::TooLarge);
  EXPECT_TRUE(archive->read("big.txt", 5000));
}

// The header claims 100 bytes; the data inflates to far more. The reader must stop just
// past the claim and refuse, for deflated and stored entries alike.
TEST(ZipArchive, RefusesEntryThatInflatesPastItsDeclaredSize) {
  for (const bool store : {false, true}) {
    SCOPED_TRACE(store ? "stored" : "deflated");
    auto bytes = make_zip({{"liar.json", std::string(300000, 'z'), store}});
    // Only the size fields change, so the data still inflates to 300000 bytes, while the 16 MiB
    // limit stays far above both figures.
    patch_declared_size(bytes, "liar.json", 100);
    auto archive = ZipArchive::open(view(bytes), 1);
    ASSERT_TRUE(archive) << archive.error().message;
    EXPECT_EQ(archive->declared_size("liar.json"), 100u);
    auto read = archive->read("liar.json", 16 * 1024 * 1024);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, ZipError::Kind::TooLarge) << read.error().message;
  }
}

TEST(ZipArchive, EntryShorterThanDeclaredIsCorrupt) {
  auto bytes = make_zip({{"short.txt", std::string(1000, 'q')}});
  // The header claims 2000 bytes but the data holds 1000, so the read runs out early and must
  // report Corrupt, not TooLarge.
  patch_declared_size(bytes, "short.txt", 2000);
  auto archive = ZipArchive::open(view(bytes), 1);
  ASSERT_TRUE(archive);
  auto read = archive->read("short.txt", 4096);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, ZipError::Kind::Corrupt) << read.error().message;
}

TEST(ZipArchive, DamagedDataIsCorrupt) {
  const std::string text = "the quick brown fox jumps over the lazy dog";
  auto bytes = make_zip({{"fox.txt", text, true}});
  // Stored data follows the 30-byte local header and the name; flip one of its bytes.
  bytes.at(30 + std::string("fox.txt").size() + 4) ^= 0x20;
  auto archive = ZipArchive::open(view(bytes), 1);
  ASSERT_TRUE(archive);
  auto read = archive->read("fox.txt", 1024);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, ZipError::Kind::Corrupt) << read.error().message;
}

TEST(ZipArchive, NotAnArchiveIsCorrupt) {
  const auto good = make_zip({{"a", "b"}});
  // An empty buffer, plain text, and the first half of a valid archive, which loses the central
  // directory at the end.
  const std::vector<std::vector<std::uint8_t>> cases = {
      {},
      {'n', 'o', 't', ' ', 'a', ' ', 'z', 'i', 'p'},
      std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2),
  };
  for (const auto& bytes : cases) {
    auto archive = ZipArchive::open(view(bytes), 10);
    ASSERT_FALSE(archive);
    EXPECT_EQ(archive.error().kind, ZipError::Kind::Corrupt);
    EXPECT_FALSE(archive.error().message.empty());
  }
}

}  // namespace
}  // namespace lumara
