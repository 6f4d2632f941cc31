// The process arguments: where flags may stand, help and version, usage errors and
// the diagnostic values.
#include "app/cli_args.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/paths.h"

namespace lumara {
namespace {

// Each case gives the arguments and the flags expected from them. Flags may come in any order. A
// flag given twice keeps its first value, so "--search a --search b" gives "a". A value-taking
// flag at the very end, with nothing after it, leaves its field empty.
TEST(CliArgs, PositionFirstOccurrenceAndTrailingFlags) {
  struct Case {
    std::vector<std::string> args;
    bool setup;
    std::optional<std::string> search;
    std::optional<std::string> size;
  };
  const std::vector<Case> cases = {
      {{"lumara"}, false, {}, {}},
      {{"lumara", "--search"}, false, {}, {}},  // trailing flag without a value
      {{"lumara", "--size", "800x600", "--setup"}, true, {}, {"800x600"}},
      {{"lumara", "--setup", "--search", "rahmat"}, true, {"rahmat"}, {}},
      {{"lumara", "--search", "a", "--search", "b"}, false, {"a"}, {}},
      {{"lumara", "--size", "1x1", "--size", "2x2"}, false, {}, {"1x1"}},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_cli_args(c.args);
    EXPECT_EQ(parsed.setup, c.setup);
    EXPECT_EQ(parsed.search, c.search);
    EXPECT_EQ(parsed.size, c.size);
  }
}

TEST(CliArgs, HelpAndVersion) {
  struct Case {
    std::vector<std::string> args;
    bool help;
    bool version;
  };
  // "-h" is accepted as the short form of help, but "-help" with one dash is not help.
  const std::vector<Case> cases = {
      {{"lumara"}, false, false},
      {{"lumara", "--help"}, true, false},
      {{"lumara", "-h"}, true, false},
      {{"lumara", "--version"}, false, true},
      {{"lumara", "--setup", "--version"}, false, true},
      {{"lumara", "-help"}, false, false},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_cli_args(c.args);
    // The last argument is printed with a failure to name the case that broke.
    EXPECT_EQ(parsed.help, c.help) << c.args.back();
    EXPECT_EQ(parsed.version, c.version) << c.args.back();
  }
  // The version text is the name, the LUMARA_VERSION macro and a single line end.
  EXPECT_EQ(version_text(), std::string("Lumara ") + LUMARA_VERSION + "\n");
  const auto help = help_text();
  EXPECT_TRUE(help.starts_with("Usage: lumara ")) << help;
  EXPECT_TRUE(help.ends_with("\n"));
  // Each option, placeholder and environment variable must appear somewhere in the help. The check
  // is a substring search, so the order and the wording around them are free.
  for (const char* mention : {"--setup", "--check", "--search QUERY", "--audio ID", "--help",
                              "--version", "LUMARA_RESOURCES", "XDG_DATA_HOME", "QURAN_DEBUG"}) {
    EXPECT_NE(help.find(mention), std::string::npos) << mention;
  }
  // The help must name the data folder as $XDG_DATA_HOME followed by kBundleId.
  EXPECT_NE(help.find(std::string("$XDG_DATA_HOME/") + kBundleId), std::string::npos);
}

// An option we do not know, or a search without a query, is pointed out (the program
// prints its usage) instead of opening the window.
TEST(CliArgs, UnknownOptionsAndASearchWithoutQueryAreUsageErrors) {
  // Each pair is the arguments and the expected usage error, where nullopt means none. The word
  // after --search is always taken as its query, even "--setup" or "-5". So only a --search with
  // nothing after it lacks a query. A misspelt option after a valid search is still reported.
  const std::vector<std::pair<std::vector<std::string>, std::optional<std::string>>> cases = {
      {{"lumara", "--search"}, "--search needs a query"},
      {{"lumara", "--bogus"}, "unknown option --bogus"},
      {{"lumara", "--setup", "-v"}, "unknown option -v"},
      {{"lumara", "--search", "a", "--serch", "b"}, "unknown option --serch"},
      {{"lumara", "--search", "--setup"}, std::nullopt},  // the query is "--setup"
      {{"lumara", "--search", "-5"}, std::nullopt},
      {{"lumara", "--automation", "--size", "800x600", "--eval", "f.js"}, std::nullopt},
      {{"lumara", "--check"}, std::nullopt},
      {{"lumara", "--help"}, std::nullopt},
      {{"lumara", "--version"}, std::nullopt},
      {{"lumara"}, std::nullopt},
  };
  for (const auto& [args, error] : cases) {
    EXPECT_EQ(parse_cli_args(args).usage_error, error) << args.back();
  }
}

TEST(CliArgs, AutoplayAndSizeValues) {
  // "2:255" gives surah 2 and ayah 255.
  EXPECT_EQ(parse_autoplay("2:255")->surah, 2u);
  EXPECT_EQ(parse_autoplay("2:255")->ayah, 255u);
  // Each form is rejected: a number missing on either side of the colon, a letter, trailing
  // characters, or a sign.
  for (const char* bad : {"2", "2:", ":5", "a:1", "2:5x", "-1:3"})
    EXPECT_FALSE(parse_autoplay(bad)) << bad;
  // The form is width, a lowercase x, then height; "800X600" and spaced forms fail.
  EXPECT_EQ(parse_size("800x600")->width, 800);
  EXPECT_EQ(parse_size("800x600")->height, 600);
  for (const char* bad : {"800", "x600", "800x", "800X600", "a x b"})
    EXPECT_FALSE(parse_size(bad)) << bad;
}

}  // namespace
}  // namespace lumara
