/*
 * Tests the debug-logging helpers, the screenshot-name rule, the font URL scheme and the data and
 * resource folder lookups. Each is steered through environment variables that an EnvVar guard sets
 * for the length of one test. debug_line formats one timestamped, escaped line, and debug_log
 * writes it only while QURAN_DEBUG exists. debug_shot_path, serve_font, data_dir and
 * migrate_identifier read those variables. Each test builds its folders in a ScratchDir and points
 * the variables into it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/diagnostics.h"
#include "core/font_scheme.h"
#include "core/paths.h"
#include "support/fixtures.h"

namespace lumara {
namespace {

// Sets or clears an environment variable for one test and restores it afterwards.
class EnvVar {
 public:
  // Records the current value before changing it, so the destructor can restore exactly what was
  // there. name is kept as a raw pointer, so it must outlive the guard, as string literals do.
  EnvVar(const char* name, const char* value) : name_(name) {
    // getenv returning null means the variable was unset, so old_ stays empty and the destructor
    // unsets it rather than restoring a value.
    if (const char* old = std::getenv(name)) old_ = old;
    // A null value unsets the variable, which is not the same as an empty string: QURAN_DEBUG set
    // to "" still counts as present.
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Guards on the same variable undo in reverse order of declaration, so nesting them restores
  // each earlier value in turn.
  ~EnvVar() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  // Empty when the variable did not exist before the guard; otherwise holds a copy of its old
  // text.
  std::optional<std::string> old_;
};

// Seconds are printed with three decimals, right-aligned in a nine-character field inside
// brackets, and 12.3454 rounds to 12.345. 123456.500 needs ten characters, so the field widens
// rather than cutting digits.
TEST(Diagnostics, LogLineFormat) {
  EXPECT_EQ(debug_line(0.0, "first"), "[    0.000] first\n");
  EXPECT_EQ(debug_line(12.3454, "page 5 shown"), "[   12.345] page 5 shown\n");
  EXPECT_EQ(debug_line(123456.5, "x"), "[123456.500] x\n");
}

TEST(Diagnostics, DebugLineWritesControlCharactersEscaped) {
  const std::pair<std::string, std::string> cases[] = {
      {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {"two\nlines\r", "two\\x0alines\\x0d"},
      {"tab\tand del\x7f", "tab\\x09and del\\x7f"},
      {"\xc2\x9b"
       "31m csi",
       "\\u009b31m csi"},
      {"\xc2\xa0 é ٱللَّه", "\xc2\xa0 é ٱللَّه"},  // printable text stays as it is
  };
  for (const auto& [msg, shown] : cases) {
    EXPECT_EQ(debug_line(0.0, msg), "[    0.000] " + shown + "\n");
  }
}

// Logging depends on the variable being present, not on its value: unset writes nothing, while an
// empty value writes.
TEST(Diagnostics, LogIsOnlyWrittenWhileQuranDebugIsPresentEvenEmpty) {
  {
    EnvVar off("QURAN_DEBUG", nullptr);
    std::ostringstream out;
    debug_log("hidden", out);
    EXPECT_EQ(out.str(), "");
  }
  EnvVar on("QURAN_DEBUG", "");
  std::ostringstream out;
  debug_log("shown", out);
  EXPECT_TRUE(out.str().ends_with("] shown\n"));
  // Equal length with a zero-time line shows that the elapsed time printed for a short test also
  // fits the nine-character field.
  EXPECT_EQ(out.str().size(), std::string("[    0.000] shown\n").size());
}

// Only a plain name is accepted. A slash, dot-dot, space, non-ASCII letter or extension is
// refused, each with the same invalid error. The empty name is accepted and gives ".png" in the
// shot folder. Because "a.png" is refused, the extension is always added by debug_shot_path
// itself.
TEST(Diagnostics, ShotNamesAndFolder) {
  testing::ScratchDir dir;
  EnvVar on("QURAN_DEBUG", "1");
  EnvVar shots("QURAN_SHOTS", dir.path().c_str());
  const std::string refused =
      R"({"code":"invalid","detail":"debug_shot: debugging only, plain names"})";
  for (const char* bad : {"a/b", "../x", "a b", "ä", "a.png"}) {
    auto path = debug_shot_path(bad);
    ASSERT_FALSE(path) << bad;
    EXPECT_EQ(path.error().to_json().dump(), refused);
  }
  for (const char* good : {"home-light_390", ""}) {
    auto path = debug_shot_path(good);
    ASSERT_TRUE(path) << good;
    EXPECT_EQ(*path, dir.path() / (std::string(good) + ".png"));
  }
  // This second guard is destroyed before `on`, so it restores "1" first and `on` then restores
  // the value from before the test. With the variable unset, even a plain name gets the refusal
  // error.
  EnvVar no_debug("QURAN_DEBUG", nullptr);
  auto off = debug_shot_path("plain");
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error().to_json().dump(), refused);
}

// A stem is p followed by a page number from 1 to 604 with no leading zeros, or header or
// bismillah, ending in .woff2. The leading slash and a /fonts/ folder are both optional. The empty
// path, other extensions, dot-dot, trailing letters and pages 0, 605 and 1000 give no stem.
TEST(FontScheme, AcceptedStems) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"/p1.woff2", "p1"},
      {"p604.woff2", "p604"},
      {"/fonts/p604.woff2", "p604"},
      {"/header.woff2", "header"},
      {"/bismillah.woff2", "bismillah"},
      {"/p0.woff2", {}},
      {"/p07.woff2", {}},
      {"/p007.woff2", {}},
      {"/p605.woff2", {}},
      {"/p.woff2", {}},
      {"/.woff2", {}},
      {"", {}},
      {"/p1.ttf", {}},
      {"/../x.woff2", {}},
      {"/p1a.woff2", {}},
      {"/p1000.woff2", {}},
  };
  for (const auto& [path, stem] : cases) EXPECT_EQ(font_stem(path), stem) << path;
}

// Fonts are read from mushaf/fonts under XDG_DATA_HOME/kBundleId. The scheme form /p1.woff2 and
// the HTTP form /fonts/p1.woff2 serve the same bytes. A hit carries three headers in a fixed
// order, while every miss, including /../x.woff2 aimed at the file one folder up, is 404 with no
// headers and no body.
TEST(FontScheme, ServesInstalledFontsOnlyWithTheirHeaders) {
  testing::ScratchDir dir;
  EnvVar xdg("XDG_DATA_HOME", dir.path().c_str());
  EnvVar resources("LUMARA_RESOURCES", dir.path().c_str());
  EXPECT_EQ(serve_font("/p1.woff2").status, 404);  // before the mushaf import

  const auto fonts = dir.path() / kBundleId / "mushaf" / "fonts";
  std::filesystem::create_directories(fonts);
  std::ofstream(fonts / "p1.woff2", std::ios::binary) << "wOF2 page one";
  std::ofstream(dir.path() / kBundleId / "mushaf" / "x.woff2") << "outside";

  const auto scheme = serve_font("/p1.woff2");
  const auto http = serve_font("/fonts/p1.woff2");
  ASSERT_EQ(scheme.status, 200);
  EXPECT_EQ(std::string(scheme.body.begin(), scheme.body.end()), "wOF2 page one");
  EXPECT_EQ(http.body, scheme.body);
  const std::vector<std::pair<std::string, std::string>> headers = {
      {"Content-Type", "font/woff2"},
      {"Cache-Control", "public, max-age=31536000, immutable"},
      {"Access-Control-Allow-Origin", "*"}};
  EXPECT_EQ(scheme.headers, headers);

  for (const char* path : {"/p2.woff2", "/../x.woff2", "/p605.woff2"}) {
    const auto missing = serve_font(path);
    EXPECT_EQ(missing.status, 404) << path;
    EXPECT_TRUE(missing.headers.empty());
    EXPECT_TRUE(missing.body.empty());
  }
}

// The bundle folder is the one holding tanzil-uthmani.txt. When only data/bundle has it, that
// folder is used; once data has it too, data wins. The database, fonts and audio paths are joined
// under the user folder passed in, here /D.
TEST(Paths, BundleFolderAndUserFolder) {
  testing::ScratchDir dir;
  const auto res = dir.path() / "R";
  std::filesystem::create_directories(res / "data" / "bundle");
  std::ofstream(res / "data" / "bundle" / "tanzil-uthmani.txt") << "x";
  EXPECT_EQ(app_paths_from(res, "/D").bundle_dir, res / "data" / "bundle");
  std::ofstream(res / "data" / "tanzil-uthmani.txt") << "x";
  EXPECT_EQ(app_paths_from(res, "/D").bundle_dir, res / "data");
  const auto paths = app_paths_from(res, "/D");
  EXPECT_EQ(paths.db_path, "/D/quran.db");
  EXPECT_EQ(paths.fonts_dir, "/D/mushaf/fonts");
  EXPECT_EQ(paths.audio_dir, "/D/audio");

  EnvVar xdg("XDG_DATA_HOME", dir.path().c_str());
  EXPECT_EQ(*data_dir(), dir.path() / kBundleId);
}

// The override wins whenever it is non-empty, even when the executable path is empty. Otherwise
// share/lumara under the program's install prefix is used, reached from bin or from lib/lumara and
// after resolving a bin/.. detour.
TEST(Paths, ResourceFolderIsTheOverrideElseShareBesideTheProgram) {
  testing::ScratchDir dir;
  const auto prefix = dir.path() / "prefix";
  const auto program = prefix / "bin" / "lumara";
  const auto share = prefix / "share" / "lumara";

  // Nothing installed: the error names the folder looked for and the override.
  auto missing = resource_dir_for(nullptr, program);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().detail().find(share.string()), std::string::npos)
      << missing.error().detail();
  EXPECT_NE(missing.error().detail().find("LUMARA_RESOURCES"), std::string::npos);
  EXPECT_FALSE(resource_dir_for(nullptr, ""));

  std::filesystem::create_directories(share);
  struct Case {
    const char* override_dir;
    std::filesystem::path executable;
    std::filesystem::path expected;
  };
  const std::vector<Case> cases = {
      {nullptr, program, share},
      {"", program, share},  // an empty variable counts as unset
      {"/elsewhere", program, "/elsewhere"},
      {"/elsewhere", "", "/elsewhere"},
      {nullptr, prefix / "bin" / ".." / "bin" / "lumara", share},
      {nullptr, prefix / "lib" / "lumara" / "lumara-window", share},  // the window program
  };
  for (const auto& c : cases) {
    auto found = resource_dir_for(c.override_dir, c.executable);
    ASSERT_TRUE(found) << c.executable;
    EXPECT_EQ(*found, c.expected) << c.executable;
  }
}

// When only the old folder exists it is renamed whole to the new name, contents included, with
// nothing logged. Once the new folder exists, a recreated old folder is left in place, so the move
// happens at most once.
TEST(Paths, PreviousIdentifierFolderIsMovedOnce) {
  testing::ScratchDir dir;
  EnvVar xdg("XDG_DATA_HOME", dir.path().c_str());
  const auto old_dir = dir.path() / kPreviousBundleId;
  const auto new_dir = dir.path() / kBundleId;
  std::filesystem::create_directories(old_dir / "audio" / "alafasy");
  std::ofstream(old_dir / "quran.db") << "db";

  std::ostringstream log;
  migrate_identifier(log);
  EXPECT_EQ(log.str(), "");
  EXPECT_FALSE(std::filesystem::exists(old_dir));
  EXPECT_TRUE(std::filesystem::exists(new_dir / "quran.db"));
  EXPECT_TRUE(std::filesystem::is_directory(new_dir / "audio" / "alafasy"));

  // Both present: neither is touched.
  std::filesystem::create_directories(old_dir);
  std::ofstream(old_dir / "quran.db") << "older";
  migrate_identifier(log);
  EXPECT_TRUE(std::filesystem::exists(old_dir / "quran.db"));
  EXPECT_EQ(log.str(), "");
}

// A failed rename is reported as exactly one newline-ending line naming both folders and then the
// reason. The old folder stays where it was, and the call returns normally.
TEST(Paths, FailedMoveIsOneLineAndStartUpGoesOn) {
  testing::ScratchDir dir;
  EnvVar xdg("XDG_DATA_HOME", dir.path().c_str());
  std::filesystem::create_directories(dir.path() / kPreviousBundleId);
  // A dangling link under the new name does not count as existing, and a folder
  // cannot be renamed over it: the move fails.
  std::filesystem::create_symlink("nowhere", dir.path() / kBundleId);
  std::ostringstream log;
  migrate_identifier(log);
  const std::string expected_start = "data folder " + (dir.path() / kPreviousBundleId).string() +
                                     " not renamed to " + (dir.path() / kBundleId).string() + ": ";
  const std::string line = log.str();
  EXPECT_TRUE(line.starts_with(expected_start)) << line;
  EXPECT_TRUE(line.ends_with("\n"));
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / kPreviousBundleId));
}

}  // namespace
}  // namespace lumara
