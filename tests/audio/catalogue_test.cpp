#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "audio/catalogue.h"
#include "audio/timing.h"
#include "support/fixtures.h"

namespace lumara {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& file, std::size_t size) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << std::string(size, 'x');
}

std::span<const std::uint16_t> counts() {
  return *surah_ayah_counts();
}

// A valid timing for `read`: every surah timed at one second per ayah, except `untimed`.
Timing timing_for(std::uint16_t read, std::set<std::uint16_t> untimed = {}) {
  Timing timing;
  timing.read = read;
  for (std::uint16_t n = 1; n <= 114; ++n) {
    TimingList list;
    if (!untimed.contains(n)) {
      for (std::uint32_t a = 0; a < counts()[n - 1]; ++a)
        list.push_back({a * 1000, a * 1000 + 900});
    }
    timing.surahs.push_back(list);
    timing.host.push_back(list);
    timing.origin.push_back("read " + std::to_string(read));
    timing.sha256.push_back("");
  }
  return timing;
}

TEST(ReciterCatalogue, ShapeOfTheThirtyEntries) {
  const auto catalogue = reciter_catalogue();
  ASSERT_EQ(catalogue.size(), 30u);
  const std::set<std::string_view> note_keys = {
      "kuwait",     "egypt", "slow_clear", "smaller",      "imam_nabawi", "only_32",
      "imam_haram", "saudi", "syria",      "for_learning", "per_surah",   "bahrain"};
  const std::set<unsigned> bitrates = {32, 64, 96, 128, 160, 192};
  std::set<std::string_view> ids;
  int mujawwad = 0;
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    const Reciter& r = catalogue[i];
    SCOPED_TRACE(std::string(r.id));
    EXPECT_TRUE(ids.insert(r.id).second) << "duplicate id";
    EXPECT_TRUE(std::regex_match(std::string(r.id), std::regex("[a-z0-9]+(_[a-z0-9]+)*")));
    EXPECT_EQ(r.per_ayah(), i < kPerAyahReciters);
    EXPECT_TRUE(bitrates.contains(r.bitrate));
    EXPECT_GE(r.bytes, 500'000'000u);
    EXPECT_LE(r.bytes, 3'570'000'000u);
    EXPECT_FALSE(r.name.empty());
    ASSERT_GE(r.notes.size(), 1u);
    ASSERT_LE(r.notes.size(), 2u);
    for (auto note : r.notes) EXPECT_TRUE(note_keys.contains(note)) << note;
    const bool surah_note = std::find(r.notes.begin(), r.notes.end(), "per_surah") != r.notes.end();
    EXPECT_EQ(surah_note, !r.per_ayah());
    if (r.style == "mujawwad") {
      ++mujawwad;
      EXPECT_TRUE(r.per_ayah());
    } else {
      EXPECT_EQ(r.style, "murattal");
    }
    if (const auto* ayah = std::get_if<PerAyah>(&r.source)) {
      EXPECT_TRUE(std::regex_match(std::string(ayah->edition), std::regex("ar\\.[a-z]+")));
      EXPECT_EQ(r.kind(), "per_ayah");
      EXPECT_EQ(&r.host(), &per_ayah_host());
    } else {
      const auto& surah = std::get<PerSurah>(r.source);
      EXPECT_TRUE(
          std::regex_match(surah.base, std::regex("https://server[0-9]+\\.mp3quran\\.net")));
      EXPECT_TRUE(std::regex_match(surah.path, std::regex("[a-z_]+")));
      EXPECT_GT(surah.read, 0);
      EXPECT_EQ(r.kind(), "per_surah");
      EXPECT_EQ(&r.host(), &per_surah_host());
    }
  }
  EXPECT_EQ(mujawwad, 1);
}

TEST(ReciterCatalogue, LowerBitrateOfASharedEditionIsMarkedSmaller) {
  std::map<std::string_view, std::vector<const Reciter*>> by_edition;
  for (const auto& r : reciter_catalogue()) {
    if (const auto* ayah = std::get_if<PerAyah>(&r.source)) by_edition[ayah->edition].push_back(&r);
  }
  int shared = 0;
  for (const auto& [edition, entries] : by_edition) {
    SCOPED_TRACE(std::string(edition));
    unsigned top = 0;
    for (const auto* r : entries) top = std::max(top, r->bitrate);
    for (const auto* r : entries) {
      const bool smaller = std::find(r->notes.begin(), r->notes.end(), "smaller") != r->notes.end();
      EXPECT_EQ(smaller, r->bitrate < top) << r->id;
    }
    if (entries.size() > 1) ++shared;
  }
  EXPECT_GT(shared, 0);
}

TEST(ReciterCatalogue, FindIsExact) {
  ASSERT_NE(find_reciter("alafasy"), nullptr);
  EXPECT_EQ(find_reciter("alafasy")->id, "alafasy");
  EXPECT_EQ(find_reciter("Alafasy"), nullptr);
  EXPECT_EQ(find_reciter("alafasy-128"), nullptr);
  EXPECT_EQ(find_reciter(""), nullptr);
}

TEST(ReciterCatalogue, FileNamesAddressesAndVersions) {
  EXPECT_EQ(ayah_file_name(2, 255), "002255.mp3");
  EXPECT_EQ(ayah_file_name(114, 6), "114006.mp3");
  EXPECT_EQ(surah_file_name(1), "001.mp3");
  EXPECT_EQ(surah_file_name(114), "114.mp3");
  EXPECT_EQ(reciter_dir("/data/audio", "husary_64"), fs::path("/data/audio/husary_64"));
  EXPECT_EQ(recitation_source_id("husary_64"), "audio-husary_64");

  testing::ScopedEnv debug("QURAN_DEBUG", nullptr);
  const Reciter& ayah = *find_reciter("alafasy");
  EXPECT_EQ(ayah_url(ayah, 262), "https://cdn.islamic.network/quran/audio/128/ar.alafasy/262.mp3");
  EXPECT_EQ(recitation_source_url(ayah), "https://cdn.islamic.network/quran/audio/128/ar.alafasy/");
  EXPECT_EQ(recitation_version(ayah), "128 kbps");

  // Each per-surah recitation lives on its own server of the host.
  const Reciter& surah = *find_reciter("ajamy_surah");
  EXPECT_EQ(surah_url(surah, 2), "https://server10.mp3quran.net/ajm/002.mp3");
  EXPECT_EQ(recitation_source_url(surah), "https://server10.mp3quran.net/ajm/");
  EXPECT_EQ(recitation_version(surah), "mp3quran read 5");
  EXPECT_EQ(timing_service_url(), "https://mp3quran.net/api/v3/ayat_timing");
  EXPECT_EQ(timing_index_url(), "");
}

TEST(ReciterCatalogue, ServicesOverrideOnlyWhileDebuggingAndOnlyToThisMachine) {
  testing::ScopedEnv services("LUMARA_SERVICES", "http://127.0.0.1:8123/");
  {
    testing::ScopedEnv debug("QURAN_DEBUG", nullptr);
    EXPECT_EQ(per_ayah_base_url(), "https://cdn.islamic.network/quran/audio");
    EXPECT_EQ(surah_url(*find_reciter("ghamdi_surah"), 114),
              "https://server7.mp3quran.net/s_gmd/114.mp3");
  }
  testing::ScopedEnv debug("QURAN_DEBUG", "");
  EXPECT_EQ(ayah_url(*find_reciter("husary_64"), 1),
            "http://127.0.0.1:8123/quran/audio/64/ar.husary/1.mp3");
  EXPECT_EQ(surah_url(*find_reciter("ghamdi_surah"), 114),
            "http://127.0.0.1:8123/audio/s_gmd/114.mp3");
  EXPECT_EQ(timing_service_url(), "http://127.0.0.1:8123/api/v3/ayat_timing");
  EXPECT_EQ(timing_index_url(), "http://127.0.0.1:8123/index");

  struct Case {
    const char* value;
    bool taken;
  };
  const Case cases[] = {
      {"http://localhost:9", true},
      {"http://[::1]:65000", true},
      {"http://127.0.0.1", true},
      {"https://127.0.0.1:8123", false},
      {"http://example.com:80", false},
      {"http://127.0.0.1.example.com", false},
      {"http://127.0.0.1:8123/x", false},
      {"http://10.0.0.1:8123", false},
      {"http://127.0.0.1:8123@evil.io", false},
      {"", false},
  };
  for (const auto& c : cases) {
    testing::ScopedEnv value("LUMARA_SERVICES", c.value);
    EXPECT_EQ(services_override().has_value(), c.taken) << c.value;
  }
}

TEST(ReciterCatalogue, TableChecks) {
  const std::string hosts =
      R"("hosts":{"per_ayah":{"name":"A","url":"https://a.example/terms","licence":"a",)"
      R"("base":"https://cdn.a.example/quran/audio"},"per_surah":{"name":"S",)"
      R"("url":"https://s.example/privacy","licence":"s","timing":"https://s.example/t"}})";
  EXPECT_FALSE(parse_catalogue_table("{" + hosts + R"(,"reciters":[]})"));
  EXPECT_FALSE(parse_catalogue_table("not json"));
  const auto entry = [](const std::string& id, const std::string& extra) {
    return R"({"id":")" + id + R"(","name":"N","style":"murattal","bitrate":64,)" +
           R"("bytes":600000000,"notes":["egypt"],)" + extra + "}";
  };
  const auto table = [&](const std::string& odd) {
    std::string list;
    for (int i = 0; i < 21; ++i) {
      list += (i ? "," : "") +
              (i == 0 && !odd.empty()
                   ? odd
                   : entry("a" + std::to_string(i), R"("kind":"per_ayah","edition":"ar.x")"));
    }
    for (int i = 0; i < 9; ++i) {
      list += "," + entry("s" + std::to_string(i),
                          R"("kind":"per_surah","base":"https://server1.s.example",)"
                          R"("path":"x","read":5)");
    }
    return "{" + hosts + R"(,"reciters":[)" + list + "]}";
  };
  auto good = parse_catalogue_table(table(""));
  ASSERT_TRUE(good) << good.error().detail();
  EXPECT_EQ(good->reciters.size(), 30u);
  EXPECT_EQ(good->timing_index, "");
  const std::string bad[] = {
      entry("../up", R"("kind":"per_ayah","edition":"ar.x")"),
      entry("a0", R"("kind":"per_ayah","edition":"x/../y")"),
      entry("a0", R"("kind":"per_surah","base":"http://plain.example","path":"x","read":5)"),
      entry("a0", R"("kind":"per_surah","base":"https://s.example","path":"../x","read":5)"),
      entry("a1", R"("kind":"per_ayah","edition":"ar.x")"),  // a1 twice
      entry("a0", R"("kind":"elsewhere")"),
  };
  for (const auto& odd : bad) EXPECT_FALSE(parse_catalogue_table(table(odd))) << odd;
}

TEST(AudioHosts, TwoHostsPerAyahFirst) {
  const auto hosts = audio_hosts_json();
  ASSERT_EQ(hosts.size(), 2u);
  EXPECT_EQ(hosts[0]["licence"], "alquran-cloud");
  EXPECT_EQ(hosts[1]["licence"], "mp3quran");
  std::vector<std::string> keys;
  for (const auto& [key, value] : hosts[0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "url", "licence"}));
  EXPECT_TRUE(hosts[0]["url"].get<std::string>().ends_with("/terms-and-conditions"));
  EXPECT_TRUE(hosts[1]["url"].get<std::string>().ends_with("/eng/privacy"));
}

class ReciterListTest : public ::testing::Test {
 protected:
  fs::path folder(std::string_view id) const { return reciter_dir(store.paths.audio_dir, id); }

  nlohmann::ordered_json list() {
    auto on_disk = reciters_on_disk(store.paths.audio_dir);
    EXPECT_TRUE(on_disk) << on_disk.error().detail();
    if (!on_disk) return {};
    auto conn = store.db->lock();
    auto result = reciter_list(**conn, jobs, *on_disk);
    EXPECT_TRUE(result) << result.error().detail();
    return result ? *result : nlohmann::ordered_json();
  }

  nlohmann::ordered_json entry(std::string_view id) {
    for (const auto& e : list()) {
      if (e["id"] == id) return e;
    }
    ADD_FAILURE() << "no entry " << id;
    return {};
  }

  std::optional<std::vector<std::string>> source_row(std::string_view id) {
    auto conn = store.db->lock();
    auto stmt = (*conn)->prepare(
        "SELECT licence, attribution_url, source_url, sha256, version, name, attribution "
        "FROM sources WHERE id = ?1");
    EXPECT_TRUE(stmt->bind_all(recitation_source_id(id)));
    if (!*stmt->step()) return std::nullopt;
    std::vector<std::string> row;
    for (int i = 0; i < 7; ++i) row.push_back(*stmt->text(i));
    return row;
  }

  testing::TempStore store;
  AudioJobs jobs;
};

TEST_F(ReciterListTest, EmptyAudioFolderListsEveryReciterInCatalogueOrder) {
  const auto all = list();
  ASSERT_EQ(all.size(), 30u);
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i]["id"], reciter_catalogue()[i].id);
    EXPECT_EQ(all[i]["files"], 0);
    EXPECT_EQ(all[i]["on_disk"], 0);
    EXPECT_EQ(all[i]["installed"], false);
    EXPECT_EQ(all[i]["downloading"], false);
  }
  std::vector<std::string> keys;
  for (const auto& [key, value] : all[0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "style", "bitrate", "bytes", "notes",
                                            "kind", "host", "files", "surahs", "untimed", "on_disk",
                                            "installed", "downloading"}));
  EXPECT_EQ(all[0]["host"], host_json(per_ayah_host()));
  EXPECT_EQ(all[29]["host"], host_json(per_surah_host()));
  EXPECT_EQ(all[29]["kind"], "per_surah");
  EXPECT_EQ(all[0]["notes"], nlohmann::ordered_json::array({"kuwait"}));
}

TEST_F(ReciterListTest, PerAyahCountsOnlyNonEmptyRegularMp3Files) {
  const fs::path dir = folder("husary_64");
  write_file(dir / "001001.mp3", 100);
  write_file(dir / "001002.mp3", 0);
  write_file(dir / "001003.part", 40);
  write_file(dir / "notes.txt", 7);
  write_file(dir / ".mp3", 3);        // a hidden name, not an extension
  write_file(dir / "001004.MP3", 5);  // the extension is case-sensitive
  write_file(dir / "elsewhere.mp3", 11);
  fs::create_directories(dir / "001005.mp3");  // a folder is not a file
  write_file(store.dir.path() / "outside.mp3", 1000);
  fs::create_symlink(store.dir.path() / "outside.mp3", dir / "001006.mp3");

  const auto e = entry("husary_64");
  EXPECT_EQ(e["files"], 2);  // 001001.mp3 and elsewhere.mp3
  EXPECT_EQ(e["surahs"], 0);
  EXPECT_EQ(e["untimed"], 0);
  EXPECT_EQ(e["on_disk"], 100 + 0 + 40 + 7 + 3 + 5 + 11);  // links and folders count 0
  EXPECT_EQ(e["installed"], false);
  // The other bitrate of the same edition has a folder of its own.
  EXPECT_EQ(entry("husary")["files"], 0);
}

TEST_F(ReciterListTest, CompletePerAyahFolderIsInstalledAndGetsItsSourceRow) {
  const fs::path dir = folder("alafasy_64");
  for (std::uint16_t n = 1; n <= 114; ++n) {
    for (std::uint16_t a = 1; a <= counts()[n - 1]; ++a) write_file(dir / ayah_file_name(n, a), 1);
  }
  ASSERT_TRUE(jobs.start("alafasy_64", [](std::stop_token) {}));
  EXPECT_FALSE(source_row("alafasy_64"));
  const auto e = entry("alafasy_64");
  EXPECT_EQ(e["files"], 6236);
  EXPECT_EQ(e["on_disk"], 6236);
  EXPECT_EQ(e["installed"], true);
  EXPECT_EQ(e["downloading"], true);
  EXPECT_EQ(entry("alafasy")["downloading"], false);

  const auto row = source_row("alafasy_64");
  ASSERT_TRUE(row);
  EXPECT_EQ(*row, (std::vector<std::string>{"alquran-cloud", per_ayah_host().url,
                                            recitation_source_url(*find_reciter("alafasy_64")), "",
                                            "64 kbps", "", ""}));
  // One file short of complete is not installed.
  fs::remove(dir / "114006.mp3");
  EXPECT_EQ(entry("alafasy_64")["installed"], false);
}

TEST_F(ReciterListTest, PerSurahWithUntimedSurahIsInstalled) {
  const Reciter& r = *find_reciter("ghamdi_surah");
  const fs::path dir = folder(r.id);
  fs::create_directories(dir);
  ASSERT_TRUE(write_timing(dir, timing_for(std::get<PerSurah>(r.source).read, {9})));
  for (std::uint16_t n = 1; n <= 114; ++n) {
    if (n != 9) write_file(dir / surah_file_name(n), 10);
  }
  const auto e = entry(r.id);
  EXPECT_EQ(e["surahs"], 113);
  EXPECT_EQ(e["untimed"], 129);
  EXPECT_EQ(e["files"], 6236 - 129);
  EXPECT_EQ(e["installed"], true);
  EXPECT_EQ(e["on_disk"], 113 * 10 + fs::file_size(dir / kTimingFile));
  const auto row = source_row(r.id);
  ASSERT_TRUE(row);
  EXPECT_EQ((*row)[0], "mp3quran");
  EXPECT_EQ((*row)[2], "https://server7.mp3quran.net/s_gmd/");
  EXPECT_EQ((*row)[4], "mp3quran read 30");

  // A timed surah without its file leaves the recitation incomplete.
  fs::remove(dir / surah_file_name(2));
  const auto missing = entry(r.id);
  EXPECT_EQ(missing["surahs"], 112);
  EXPECT_EQ(missing["installed"], false);
}

TEST_F(ReciterListTest, PerSurahFilesWithoutValidTimingCountNothing) {
  const Reciter& r = *find_reciter("husary_surah");
  const fs::path dir = folder(r.id);
  for (std::uint16_t n = 1; n <= 114; ++n) write_file(dir / surah_file_name(n), 10);

  struct Case {
    const char* name;
    std::optional<Timing> timing;
  };
  const std::uint16_t read = std::get<PerSurah>(r.source).read;
  const Case cases[] = {
      {"no timing.json", std::nullopt},
      {"timing of another recitation", timing_for(read + 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / kTimingFile);
    if (c.timing) {
      ASSERT_TRUE(write_timing(dir, *c.timing));
    }
    const auto e = entry(r.id);
    EXPECT_EQ(e["files"], 0);
    EXPECT_EQ(e["surahs"], 0);
    EXPECT_EQ(e["untimed"], 0);
    EXPECT_EQ(e["installed"], false);
    EXPECT_GE(e["on_disk"].get<std::uint64_t>(), 1140u);
  }
  EXPECT_FALSE(source_row(r.id));
}

TEST_F(ReciterListTest, FailureToWriteTheSourceRowFailsTheList) {
  const fs::path dir = folder("ayman_swoaid");
  for (std::uint16_t n = 1; n <= 114; ++n) {
    for (std::uint16_t a = 1; a <= counts()[n - 1]; ++a) write_file(dir / ayah_file_name(n, a), 1);
  }
  auto on_disk = reciters_on_disk(store.paths.audio_dir);
  ASSERT_TRUE(on_disk);
  auto conn = store.db->lock();
  ASSERT_TRUE((*conn)->exec("DROP TABLE sources"));
  auto result = reciter_list(**conn, jobs, *on_disk);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code(), ErrorCode::Database);
}

// Timing file checks.

TEST(TimingFile, RoundTripAndBothForms) {
  testing::ScratchDir dir;
  Timing timing = timing_for(7, {9});
  timing.origin[0] = "override:0123abcd";
  timing.sha256[0] = std::string(64, 'a');
  timing.index = "2025-01-01";
  ASSERT_TRUE(write_timing(dir.path(), timing));
  EXPECT_FALSE(fs::exists(dir.path() / "timing.part"));
  auto loaded = load_timing(dir.path(), 7, counts());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->surahs, timing.surahs);
  EXPECT_EQ(loaded->origin, timing.origin);
  EXPECT_EQ(loaded->index, "2025-01-01");
  EXPECT_FALSE(load_timing(dir.path(), 8, counts()));

  // The six values as an array are read the same way.
  auto object = nlohmann::ordered_json::parse(timing_json(timing));
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& [key, value] : object.items()) array.push_back(value);
  auto from_array = parse_timing(array.dump(), 7, counts());
  ASSERT_TRUE(from_array);
  EXPECT_EQ(from_array->surahs, timing.surahs);
}

TEST(TimingFile, ListChecks) {
  struct Case {
    const char* name;
    TimingList list;
    std::uint16_t ayat;
    bool fits;
  };
  const Case cases[] = {
      {"ordinary", {{0, 10}, {10, 20}, {20, 30}}, 3, true},
      {"end at six hours", {{0, 10}, {10, 20}, {20, 21'600'000}}, 3, true},
      {"end past six hours", {{0, 10}, {10, 20}, {20, 21'600'001}}, 3, false},
      {"too few pairs", {{0, 10}, {10, 20}}, 3, false},
      {"empty start", {{5, 5}, {10, 20}, {20, 30}}, 3, false},
      {"starts not increasing", {{0, 10}, {0, 20}, {20, 30}}, 3, false},
      {"ends not increasing", {{0, 10}, {5, 10}, {20, 30}}, 3, false},
  };
  for (const auto& c : cases) EXPECT_EQ(timing_list_fits(c.list, c.ayat), c.fits) << c.name;
}

TEST(TimingFile, FileLargerThanOneMebibyteIsAbsent) {
  testing::ScratchDir dir;
  std::string text = timing_json(timing_for(7));
  ASSERT_LT(text.size(), kTimingFileLimit);
  // JSON allows trailing white space, so padding keeps the record valid.
  text.resize(kTimingFileLimit, ' ');
  {
    std::ofstream out(dir.path() / kTimingFile, std::ios::binary);
    out << text;
  }
  EXPECT_TRUE(load_timing(dir.path(), 7, counts()));
  {
    std::ofstream out(dir.path() / kTimingFile, std::ios::binary | std::ios::app);
    out << ' ';
  }
  EXPECT_FALSE(load_timing(dir.path(), 7, counts()));
}

TEST(TimingFile, MalformedRecordsAreAbsent) {
  const std::string good = timing_json(timing_for(7));
  auto doc = nlohmann::ordered_json::parse(good);
  auto without = [&](const char* key) {
    auto copy = doc;
    copy.erase(key);
    return copy.dump();
  };
  auto with = [&](const char* key, nlohmann::ordered_json value) {
    auto copy = doc;
    copy[key] = std::move(value);
    return copy.dump();
  };
  auto short_list = doc;
  short_list["surahs"][0].erase(0);
  const std::pair<const char*, std::string> cases[] = {
      {"not JSON", "{"},
      {"no index", without("index")},
      {"113 origins",
       [&] {
         auto copy = doc;
         copy["origin"].erase(0);
         return copy.dump();
       }()},
      {"a surah list of the wrong length", short_list.dump()},
      {"negative time",
       [&] {
         auto copy = doc;
         copy["host"][0][0][0] = -1;
         return copy.dump();
       }()},
      {"read as text", with("read", "7")},
      {"five values", "[7,[],[],[],[]]"},
  };
  EXPECT_TRUE(parse_timing(good, 7, counts()));
  for (const auto& [name, text] : cases) EXPECT_FALSE(parse_timing(text, 7, counts())) << name;
}

}  // namespace
}  // namespace lumara
