// The --setup mode of the built program, run as a process: what it prints, how it fails
// on a damaged bundle, and that killing it at any point loses nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/run_lumara.h"
#include "core/data_lock.h"
#include "core/db.h"
#include "core/user_data.h"
#include "support/fixtures.h"
#include "util/sha256.h"

extern char** environ;

namespace lumara {
namespace {

namespace fs = std::filesystem;

// The program itself is only built with the window (LUMARA_WINDOW).
#ifdef LUMARA_BINARY
using namespace std::chrono_literals;
using testing::ProcessRun;
using testing::run_lumara;

std::string line(const char* source, const char* step) {
  nlohmann::ordered_json p;
  p["source"] = source;
  p["phase"] = std::string(step) == "done" ? "done" : "import";
  p["step"] = step;
  return p.dump();
}

const std::vector<std::string> kFullRun = {
    line("tanzil-uthmani", "text"),
    line("tajweed-dunvel-hafs", "tajweed"),
    line("quranenc-indonesian-affairs", "translation"),
    line("quranenc-indonesian-affairs", "stems"),
    line("kfgqpc-v4", "mushaf"),
    line("all", "done"),
};

std::string step_of(const std::string& text) {
  const auto p = nlohmann::json::parse(text, nullptr, false);
  return p.is_object() && p.contains("step") ? p["step"].get<std::string>() : "";
}

fs::path shipped_resources() {
  return testing::data_dir().parent_path();
}
fs::path db_file(const fs::path& xdg) {
  return xdg / kBundleId / "quran.db";
}
fs::path fonts_dir(const fs::path& xdg) {
  return xdg / kBundleId / "mushaf" / "fonts";
}

// Row counts of everything the setup fills, and the state of the fonts folder.
struct Outcome {
  std::vector<std::int64_t> rows;
  std::string integrity;
  std::size_t fonts = 0;
  std::size_t other_files = 0;
  bool operator==(const Outcome&) const = default;
};

Outcome outcome(const fs::path& xdg) {
  auto db = Connection::open(db_file(xdg));
  EXPECT_TRUE(db);
  Outcome out;
  for (const char* table : {"sources", "surahs", "ayat", "tajweed", "translations",
                            "translations_fts", "translations_stem_fts", "mushaf_pages"}) {
    auto stmt = db->prepare(std::string("SELECT count(*) FROM ") + table);
    EXPECT_TRUE(stmt && *stmt->step());
    out.rows.push_back(*stmt->integer(0));
  }
  auto check = db->prepare("PRAGMA integrity_check");
  EXPECT_TRUE(check && *check->step());
  out.integrity = *check->text(0);
  std::error_code ec;
  for (fs::directory_iterator it(fonts_dir(xdg), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".woff2") {
      ++out.fonts;
    } else {
      ++out.other_files;
    }
  }
  return out;
}

const Outcome kComplete{{4, 114, 6236, 60057, 6236, 6236, 6236, 604}, "ok", 606, 0};

class SetupMode : public ::testing::Test {
 protected:
  testing::ScratchDir scratch;
  fs::path xdg = scratch.path() / "xdg";
};

TEST_F(SetupMode, FirstRunPrintsEveryStepAndARepeatRunOnlyTheEnd) {
  const ProcessRun first = run_lumara(xdg, shipped_resources(), {"--setup"});
  EXPECT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(first.out, kFullRun);
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(outcome(xdg), kComplete);

  const ProcessRun second = run_lumara(xdg, shipped_resources(), {"--setup"});
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(second.out, std::vector<std::string>{line("all", "done")});
  EXPECT_EQ(second.err, "");
}

TEST_F(SetupMode, HelpAndVersionAnswerAtOnceAndTouchNoData) {
  const ProcessRun version = run_lumara(xdg, shipped_resources(), {"--setup", "--version"});
  EXPECT_EQ(version.exit_code, 0) << version.err;
  EXPECT_EQ(version.out, std::vector<std::string>{std::string("Lumara ") + LUMARA_VERSION});
  EXPECT_EQ(version.err, "");

  const ProcessRun help = run_lumara(xdg, shipped_resources(), {"--help"});
  EXPECT_EQ(help.exit_code, 0) << help.err;
  ASSERT_FALSE(help.out.empty());
  EXPECT_TRUE(help.out.front().starts_with("Usage: lumara")) << help.out.front();
  EXPECT_EQ(help.err, "");
  EXPECT_FALSE(fs::exists(xdg / kBundleId));
}

TEST_F(SetupMode, DamagedBundleFailsBeforeAnythingIsWritten) {
  const fs::path res = scratch.path() / "res";
  const fs::path bundle = res / "data" / "bundle";
  fs::create_directories(bundle);
  for (const char* file :
       {"tanzil-uthmani.txt", "tanzil-simple-clean.txt", "tajweed-dunvel-hafs.json",
        "translations.zip", "mushaf-kfgqpc-v4.zip"}) {
    fs::create_symlink(testing::bundle_dir() / file, bundle / file);
  }

  struct Case {
    const char* file;
    bool remove;  // otherwise replaced by other bytes
  };
  for (const Case c : {Case{"tanzil-uthmani.txt", false}, Case{"tanzil-simple-clean.txt", false},
                       Case{"mushaf-kfgqpc-v4.zip", false}, Case{"tajweed-dunvel-hafs.json", true},
                       Case{"tanzil-simple-clean.txt", true}}) {
    SCOPED_TRACE(c.file);
    fs::remove(bundle / c.file);
    std::string expected;
    if (c.remove) {
      expected = "setup failed: BundleMissing: " + (bundle / c.file).string() +
                 " (No such file or directory)\n";
    } else {
      const std::string other = "not the shipped file\n";
      std::ofstream(bundle / c.file, std::ios::binary) << other;
      expected = "setup failed: BundleMismatch: " + std::string(c.file) + " (SHA-256 " +
                 sha256_hex(other) + ")\n";
    }
    const ProcessRun run = run_lumara(xdg, res, {"--setup"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, expected);
    EXPECT_TRUE(run.out.empty());
    EXPECT_EQ(outcome(xdg), (Outcome{{0, 0, 0, 0, 0, 0, 0, 0}, "ok", 0, 0}));
    fs::remove(bundle / c.file);
    fs::create_symlink(testing::bundle_dir() / c.file, bundle / c.file);
  }
}

// The thorough check on a complete store finds nothing to do; a file whose pages were
// overwritten is reported plainly, by every run, with what to do about it.
TEST_F(SetupMode, CheckAsksForTheThoroughCheckAndADamagedFileIsReportedPlainly) {
  ASSERT_EQ(run_lumara(xdg, shipped_resources(), {"--setup"}).exit_code, 0);
  const ProcessRun checked = run_lumara(xdg, shipped_resources(), {"--check"});
  EXPECT_EQ(checked.exit_code, 0) << checked.err;
  EXPECT_EQ(checked.out, std::vector<std::string>{line("all", "done")});

  std::int64_t page_size = 0;
  std::int64_t root = 0;
  {
    auto db = Connection::open(db_file(xdg));
    ASSERT_TRUE(db);
    auto size = db->prepare("PRAGMA page_size");
    ASSERT_TRUE(size && *size->step());
    page_size = *size->integer(0);
    auto stmt = db->prepare("SELECT rootpage FROM sqlite_master WHERE name = 'surahs'");
    ASSERT_TRUE(stmt && *stmt->step());
    root = *stmt->integer(0);
  }
  {
    const int fd = ::open(db_file(xdg).c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string junk(static_cast<std::size_t>(page_size), '\x5a');
    ASSERT_EQ(::pwrite(fd, junk.data(), junk.size(), (root - 1) * page_size),
              static_cast<ssize_t>(junk.size()));
    ::close(fd);
  }
  for (const char* mode : {"--setup", "--check"}) {
    SCOPED_TRACE(mode);
    const ProcessRun run = run_lumara(xdg, shipped_resources(), {mode});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.err.starts_with("setup failed: database: the database " +
                                    db_file(xdg).string() + " is damaged ("))
        << run.err;
    EXPECT_NE(run.err.find("move that file out of its folder"), std::string::npos) << run.err;
  }
}

// Two setups started together on one data folder take turns: the second waits for the
// first, says so, and then finds everything current; while they run, another process
// toggles bookmarks on the same file and none of its writes fails.
TEST_F(SetupMode, TwoSetupsStartedTogetherTakeTurnsAndWritesWait) {
  ASSERT_EQ(run_lumara(xdg, shipped_resources(), {"--setup"}).exit_code, 0);
  // A new text digest makes both runs want the text step and all that follows it.
  {
    auto db = Connection::open(db_file(xdg));
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("UPDATE sources SET sha256 = 'old' WHERE id = 'tanzil-uthmani'"));
  }
  std::atomic<bool> running = true;
  std::atomic<int> writes = 0;
  std::vector<std::string> failures;
  std::thread writer([&] {
    auto db = Connection::open(db_file(xdg));
    ASSERT_TRUE(db);
    auto state = std::make_shared<DbState>(std::move(*db));
    while (running) {
      for (int surah : {1, 2}) {
        if (auto toggled = toggle_bookmark(*state, static_cast<std::uint16_t>(surah), 1);
            !toggled) {
          failures.push_back(toggled.error().detail());
        }
        ++writes;
      }
      std::this_thread::sleep_for(5ms);
    }
  });
  auto first = std::async(std::launch::async,
                          [&] { return run_lumara(xdg, shipped_resources(), {"--setup"}); });
  auto second = std::async(std::launch::async,
                           [&] { return run_lumara(xdg, shipped_resources(), {"--setup"}); });
  const ProcessRun a = first.get();
  const ProcessRun b = second.get();
  running = false;
  writer.join();

  EXPECT_EQ(a.exit_code, 0) << a.err;
  EXPECT_EQ(b.exit_code, 0) << b.err;
  // One did the work; the other waited, said so, and found nothing left to do.
  const ProcessRun& waited = a.out.size() == 1 ? a : b;
  const ProcessRun& worked = a.out.size() == 1 ? b : a;
  EXPECT_EQ(waited.out, std::vector<std::string>{line("all", "done")});
  EXPECT_EQ(waited.err, "waiting for another Lumara to finish setting up " +
                            db_file(xdg).parent_path().string() + "\n");
  EXPECT_EQ(worked.out.back(), line("all", "done"));
  EXPECT_GT(worked.out.size(), 1u);
  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_GT(writes.load(), 0);
  Outcome after = outcome(xdg);
  EXPECT_EQ(after, kComplete);
}

// A search runs the setup's check first; while another process holds the data folder it
// waits, says so on standard error, and then answers as usual on standard output.
TEST_F(SetupMode, SearchWaitsForTheDataFolderAndSaysSo) {
  ASSERT_EQ(run_lumara(xdg, shipped_resources(), {"--setup"}).exit_code, 0);
  const fs::path folder = db_file(xdg).parent_path();
  auto held = std::make_optional(*DataFolderLock::acquire(folder, std::function<void()>()));
  auto search = std::async(std::launch::async, [&] {
    return run_lumara(xdg, shipped_resources(), {"--search", "rahmat"});
  });
  EXPECT_EQ(search.wait_for(1s), std::future_status::timeout);
  held.reset();
  const ProcessRun run = search.get();
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "waiting for another Lumara to finish setting up " + folder.string() + "\n");
  std::string printed;
  for (const auto& line : run.out) printed += line + "\n";
  EXPECT_FALSE(nlohmann::json::parse(printed).at("hits").empty());
}

// A tmpfs mounted for one test, unmounted when it ends. Mounting needs root; without it
// the folder stays an ordinary one and `mounted` is false.
class ScratchMount {
 public:
  ScratchMount(const fs::path& where, std::uintmax_t bytes) : where_(where) {
    fs::create_directories(where);
    const std::string options = "size=" + std::to_string(bytes);
    mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~ScratchMount() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;
  bool mounted() const { return mounted_; }
  bool make_read_only() const {
    return ::mount(nullptr, where_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  // Takes every free block with one file.
  bool fill() const {
    struct statvfs space {};
    if (::statvfs(where_.c_str(), &space) != 0) return false;
    const int fd = ::open((where_ / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string block(1 << 16, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
    return ::statvfs(where_.c_str(), &space) == 0 && space.f_bavail == 0;
  }

 private:
  fs::path where_;
  bool mounted_ = false;
};

// A complete store whose folder takes no writes (a read-only file system, a full disk) is
// read as it is: the search answers and says nothing will be saved, the setup finds
// nothing to do. A store that is not complete there fails as before, with the reason.
TEST_F(SetupMode, ACompleteStoreThatCannotBeWrittenIsReadOnly) {
  ASSERT_EQ(run_lumara(xdg, shipped_resources(), {"--setup"}).exit_code, 0);
  struct Case {
    const char* name;
    bool full;     // fill the disk, else mount it read-only
    bool damaged;  // a font missing: the store is not complete
    const char* reason;
  };
  for (const Case& c : {Case{"read-only", false, false, "it is read-only"},
                        Case{"disk full", true, false, "the disk is full"},
                        Case{"read-only and damaged", false, true, nullptr}}) {
    SCOPED_TRACE(c.name);
    const fs::path root = scratch.path() / "mount";
    ScratchMount mount(root, 256u << 20);
    if (!mount.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    const fs::path copy = root / "xdg";
    fs::copy(xdg, copy, fs::copy_options::recursive);
    if (c.damaged) {
      fs::remove(*fs::directory_iterator(copy / kBundleId / "mushaf" / "fonts"));
    }
    ASSERT_TRUE(c.full ? mount.fill() : mount.make_read_only());

    const ProcessRun search = run_lumara(copy, shipped_resources(), {"--search", "rahmat"});
    const ProcessRun setup = run_lumara(copy, shipped_resources(), {"--setup"});
    if (c.reason == nullptr) {
      EXPECT_EQ(search.exit_code, 101) << search.err;
      EXPECT_NE(search.err.find("cannot be written"), std::string::npos) << search.err;
      EXPECT_EQ(setup.exit_code, 101) << setup.err;
      continue;
    }
    const std::string note = std::string("the data folder cannot be written (") + c.reason +
                             "): its data is read as it is and nothing is saved\n";
    EXPECT_EQ(search.exit_code, 0) << search.err;
    EXPECT_EQ(search.err, note);
    std::string printed;
    for (const auto& l : search.out) printed += l + "\n";
    EXPECT_FALSE(nlohmann::json::parse(printed).at("hits").empty());
    EXPECT_EQ(setup.exit_code, 0) << setup.err;
    EXPECT_EQ(setup.out, std::vector<std::string>{line("all", "done")});
    EXPECT_EQ(setup.err, note);
  }
}

std::size_t font_files(const fs::path& folder) {
  std::size_t count = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++count;
  return count;
}

TEST_F(SetupMode, KilledInEveryStepTheNextRunCompletesWithoutLoss) {
  // Each run is killed in the first step it reports at or after its target step; the
  // runs before it committed what they finished, so the runs get further one by one.
  // "stems" is reported once the stem index is committed, so that kill falls between
  // two steps. The mushaf step is killed half-way through writing its fonts, then while
  // unpacking the archive. Where exactly each kill lands depends on the machine's
  // speed; what must hold wherever it lands is checked at the end.
  const std::vector<std::string> order = {"text", "tajweed", "translation", "stems", "mushaf"};
  auto rank = [&](const std::string& step) {
    return std::find(order.begin(), order.end(), step) - order.begin();
  };
  auto pause = [](std::chrono::milliseconds ms) {
    return [ms] { std::this_thread::sleep_for(ms); };
  };
  auto fonts_half_written = [this] {
    const auto give_up = std::chrono::steady_clock::now() + 30s;
    while (font_files(fonts_dir(xdg)) < 300 && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(1ms);
    }
  };
  struct Kill {
    const char* target;
    std::function<void()> wait;
  };
  const Kill kills[] = {{"text", pause(20ms)},          {"tajweed", pause(20ms)},
                        {"translation", pause(20ms)},   {"stems", pause(0ms)},
                        {"mushaf", fonts_half_written}, {"mushaf", pause(100ms)}};
  std::vector<std::string> killed_in;
  for (const Kill& k : kills) {
    std::string step;
    const ProcessRun run =
        run_lumara(xdg, shipped_resources(), {"--setup"}, [&](const std::string& text) {
          step = step_of(text);
          if (step == "done" || rank(step) < rank(k.target)) return false;
          k.wait();
          return true;
        });
    if (run.signal == SIGKILL) {
      killed_in.push_back(step);
    } else {
      // The setup got to its end before the kill: nothing is left to interrupt.
      EXPECT_EQ(run.exit_code, 0) << run.err;
      break;
    }
  }
  RecordProperty("killed_in", ::testing::PrintToString(killed_in));
  EXPECT_GE(killed_in.size(), 3u) << ::testing::PrintToString(killed_in);

  const ProcessRun last = run_lumara(xdg, shipped_resources(), {"--setup"});
  EXPECT_EQ(last.exit_code, 0) << last.err;
  ASSERT_FALSE(last.out.empty());
  EXPECT_EQ(last.out.back(), line("all", "done"));
  EXPECT_EQ(outcome(xdg), kComplete);

  const ProcessRun again = run_lumara(xdg, shipped_resources(), {"--setup"});
  EXPECT_EQ(again.out, std::vector<std::string>{line("all", "done")});
}

#endif

}  // namespace
}  // namespace lumara
