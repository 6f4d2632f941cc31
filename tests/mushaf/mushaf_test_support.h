// Helpers for the mushaf tests: archives written with libzip into memory, a small but
// complete synthetic layout, and the real Tanzil text loaded into `ayat`.
#pragma once

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/db.h"
#include "support/fixtures.h"

namespace lumara::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

inline Bytes read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Entries in insertion order; each one deflated or stored.
struct ZipEntry {
  std::string name;
  Bytes bytes;
  bool deflate = true;
};

// The entries' bytes are referenced, not copied, until the archive is closed.
inline Bytes write_zip(const std::vector<const ZipEntry*>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (buffer == nullptr) throw std::runtime_error("zip_source_buffer_create");
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("zip_open_from_source");
  zip_source_keep(buffer);  // read the written bytes back after zip_close
  for (const ZipEntry* entry : entries) {
    zip_source_t* source = zip_source_buffer(archive, entry->bytes.data(), entry->bytes.size(), 0);
    const zip_int64_t index =
        zip_file_add(archive, entry->name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) throw std::runtime_error("zip_file_add " + entry->name);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                             entry->deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close");
  Bytes out;
  if (zip_source_open(buffer) != 0) throw std::runtime_error("zip_source_open");
  zip_source_seek(buffer, 0, SEEK_END);
  out.resize(static_cast<std::size_t>(zip_source_tell(buffer)));
  zip_source_seek(buffer, 0, SEEK_SET);
  zip_source_read(buffer, out.data(), out.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  return out;
}

namespace detail {
inline std::uint32_t le32(const Bytes& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}
inline std::uint16_t le16(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
inline void put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}
}  // namespace detail

// Rewrites the uncompressed size that the central directory and the local header
// declare for `name`, leaving the data as it is: a header that lies.
inline void patch_declared_size(Bytes& zip, std::string_view name, std::uint32_t size) {
  using namespace detail;
  for (std::size_t at = 0; at + 46 <= zip.size(); ++at) {
    if (le32(zip, at) != 0x02014b50) continue;  // central directory header
    const std::uint16_t name_length = le16(zip, at + 28);
    const std::string_view entry(reinterpret_cast<const char*>(zip.data() + at + 46), name_length);
    if (entry != name) continue;
    put32(zip, at + 24, size);
    const std::uint32_t local = le32(zip, at + 42);
    if (le32(zip, local) != 0x04034b50) throw std::runtime_error("no local header");
    put32(zip, local + 22, size);
    return;
  }
  throw std::runtime_error("no entry " + std::string(name));
}

inline constexpr std::string_view kPrefix = "KFGQPC_V4_layout/";

// A complete, valid layout in the archive's format: page 1 opens surah 1 with a header
// and has one ayah line; every other page has one ayah line of two words, and page 2
// opens surah 2 with a header and a basmala.
inline nlohmann::json synthetic_pages() {
  nlohmann::json pages = nlohmann::json::array();
  auto ayah_line = [](int first) {
    return nlohmann::json{{"line_type", "ayah"},     {"is_centered", false},
                          {"surah_number", nullptr}, {"content", "\uFC41 \uFC42"},
                          {"first_word_id", first},  {"last_word_id", first + 1}};
  };
  auto header = [](int surah) {
    return nlohmann::json{{"line_type", "surah_name"}, {"is_centered", true},
                          {"surah_number", surah},     {"content", ""},
                          {"first_word_id", nullptr},  {"last_word_id", nullptr}};
  };
  const nlohmann::json basmala{{"line_type", "basmallah"}, {"is_centered", true},
                               {"surah_number", nullptr},  {"content", ""},
                               {"first_word_id", nullptr}, {"last_word_id", nullptr}};
  for (int page = 1; page <= 604; ++page) {
    nlohmann::json lines = nlohmann::json::array();
    if (page == 1) lines.push_back(header(1));
    if (page == 2) {
      lines.push_back(header(2));
      lines.push_back(basmala);
    }
    lines.push_back(ayah_line(2 * page - 1));
    pages.push_back({{"page_number", page}, {"lines", lines}});
  }
  return pages;
}

inline nlohmann::json synthetic_names() {
  nlohmann::json names = nlohmann::json::array();
  for (int surah = 1; surah <= 114; ++surah) {
    // One code point from the presentation forms per surah, as the header font uses.
    const char32_t glyph = 0xFB51 + surah;
    std::string utf8;
    utf8 += static_cast<char>(0xE0 | (glyph >> 12));
    utf8 += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (glyph & 0x3F));
    names.push_back(utf8);
  }
  return names;
}

inline Bytes fake_woff2(std::string_view tag) {
  Bytes font = bytes_of("wOF2");
  font.insert(font.end(), tag.begin(), tag.end());
  return font;
}

// Entry path (without the prefix) → content. Starts as a complete valid archive;
// tests change, add or erase entries, then build().
struct SyntheticArchive {
  std::map<std::string, ZipEntry> entries;

  SyntheticArchive() {
    set("surah_name.json", bytes_of(synthetic_names().dump()));
    set("script/quran_pages.json", bytes_of(synthetic_pages().dump()));
    for (int page = 1; page <= 604; ++page) {
      set("fonts/p" + std::to_string(page) + ".woff2", fake_woff2("p" + std::to_string(page)),
          false);
    }
    set("fonts/bismillah.woff2", fake_woff2("bismillah"), false);
    set("fonts/NeoHeader_COLOR-Regular.woff2", fake_woff2("header"), false);
  }

  void set(const std::string& path, Bytes bytes, bool deflate = true) {
    entries[path] = ZipEntry{std::string(kPrefix) + path, std::move(bytes), deflate};
  }
  void erase(const std::string& path) { entries.erase(path); }

  Bytes build() const {
    std::vector<const ZipEntry*> list;
    for (const auto& [path, entry] : entries) list.push_back(&entry);
    return write_zip(list);
  }
};

// Fills `ayat` (surah, ayah, text; the other columns are not read by the mushaf import)
// from the shipped Tanzil file, the way the text import leaves it.
inline void load_real_ayat(Connection& db) {
  const Bytes file = read_whole_file(bundle_dir() / "tanzil-uthmani.txt");
  const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
  ASSERT_TRUE(db.exec("DELETE FROM ayat; BEGIN"));
  auto insert = db.prepare(
      "INSERT INTO ayat (surah, ayah, text, norm, page, juz) VALUES (?1, ?2, ?3, '', 0, 0)");
  ASSERT_TRUE(insert);
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = std::min(text.find('\n', from), text.size());
    const std::string_view line = text.substr(from, end - from);
    from = end + 1;
    if (line.empty() || line.front() == '#') continue;
    const std::size_t bar1 = line.find('|');
    const std::size_t bar2 = line.find('|', bar1 + 1);
    ASSERT_NE(bar2, std::string_view::npos) << line;
    const auto surah = std::stoi(std::string(line.substr(0, bar1)));
    const auto ayah = std::stoi(std::string(line.substr(bar1 + 1, bar2 - bar1 - 1)));
    ASSERT_TRUE(insert->bind_all(surah, ayah, line.substr(bar2 + 1)));
    ASSERT_TRUE(insert->run());
  }
  ASSERT_TRUE(db.exec("COMMIT"));
}

}  // namespace lumara::testing
