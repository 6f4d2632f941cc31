/*
 * Builds FTS5 query texts. fts_string quotes a text, and prefix_term adds "*" to a word of at
 * least kPrefixMinCharacters scalars. term_expression widens an Indonesian word to an OR of its
 * spelling group's prefixes. phrase_expression makes the words one quoted string.
 */
#include "search/fts_query.h"

#include <array>

#include "util/utf8.h"

namespace lumara {
namespace {

// Spellings of the same word in Indonesian writing; searching one finds all of them.
constexpr std::array<std::string_view, 3> kSalat = {"salat", "shalat", "sholat"};
constexpr std::array<std::string_view, 2> kAllah = {"allah", "alloh"};
constexpr std::array<std::string_view, 2> kZikir = {"zikir", "dzikir"};
constexpr std::array<std::string_view, 2> kRamadan = {"ramadan", "ramadhan"};
constexpr std::array<std::string_view, 2> kWudu = {"wudu", "wudhu"};
constexpr std::array<std::string_view, 2> kTakwa = {"takwa", "taqwa"};
constexpr std::array<std::string_view, 3> kSedekah = {"sedekah", "shadaqah", "sadaqah"};
constexpr std::array<std::string_view, 3> kZalim = {"zalim", "dzalim", "zhalim"};
constexpr std::array<std::string_view, 2> kAzab = {"azab", "adzab"};
constexpr std::array<std::string_view, 3> kMukmin = {"mukmin", "mu'min", "mumin"};

// Order matters: indonesian_spelling_group returns the first group with a matching member.
constexpr std::array<std::span<const std::string_view>, 10> kSpellingGroups = {
    kSalat, kAllah, kZikir, kRamadan, kWudu, kTakwa, kSedekah, kZalim, kAzab, kMukmin};

std::string prefix_term(std::string_view word) {
  std::string out = fts_string(word);
  // Length is counted in scalars, not bytes: "sa" gives "\"sa\"", "sal" gives "\"sal\"*".
  if (utf8::length(word) >= kPrefixMinCharacters) out += '*';
  return out;
}

}  // namespace

std::string fts_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (const char c : text) {
    // A quote is doubled, so a"b becomes "a""b", which FTS5 reads as a literal quote.
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::span<const std::string_view> indonesian_spelling_group(std::string_view word) {
  const bool prefix_allowed = utf8::length(word) >= kPrefixMinCharacters;
  for (const auto group : kSpellingGroups) {
    for (const auto member : group) {
      // Prefix matching lets "sha" pick kSalat through "shalat" before kSedekah's "shadaqah" is
      // checked. A two-character word like "mu" matches only whole members, so it finds nothing.
      if (member == word || (prefix_allowed && member.starts_with(word))) return group;
    }
  }
  return {};
}

std::string term_expression(std::string_view word, StemmerKind kind) {
  if (kind == StemmerKind::Indonesian) {
    if (const auto group = indonesian_spelling_group(word); !group.empty()) {
      std::string out = "(";
      for (std::size_t i = 0; i < group.size(); ++i) {
        if (i > 0) out += " OR ";
        // The typed word itself is not added; each member stands in for it. "sal" gives ("salat"*
        // OR "shalat"* OR "sholat"*).
        out += prefix_term(group[i]);
      }
      out += ')';
      return out;
    }
  }
  return prefix_term(word);
}

std::string phrase_expression(std::span<const std::string> words) {
  std::string joined;
  for (const auto& word : words) {
    if (!joined.empty()) joined += ' ';
    for (const char c : word) {
      // Quotes are dropped rather than doubled, so the words form one plain FTS5 string.
      if (c != '"') joined += c;
    }
  }
  return fts_string(joined);
}

}  // namespace lumara
