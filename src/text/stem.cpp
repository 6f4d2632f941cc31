/*
 * Turns translation text into lower-cased words, stems them per language, and folds Latin
 * diacritics. tokenise scans the UTF-8 with ICU's macros, cuts maximal runs of word characters and
 * lower-cases each one through lower. stem hands a word to the Indonesian stemmer, or to a
 * per-thread Snowball stemmer that snowball creates on first use. fold_diacritics decomposes a
 * word, drops the Latin combining marks and recomposes it.
 */
#include "text/stem.h"

#include <libstemmer.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <stdexcept>

#include "text/indonesian_stemmer.h"

namespace lumara {
namespace {

bool is_ascii(std::string_view text) {
  for (const char c : text) {
    // A byte at 0x80 or above belongs to a multi-byte sequence; an empty string counts as ASCII.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Full Unicode lower-casing without a language's special rules; ASCII takes a shortcut
// that gives the same result.
std::string lower(std::string_view piece) {
  if (is_ascii(piece)) {
    std::string out(piece);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(piece.data(), static_cast<int32_t>(piece.size())));
  // Under the root locale, "I" becomes "i" even in Turkish text.
  text.toLower(icu::Locale::getRoot());
  std::string out;
  text.toUTF8String(out);
  return out;
}

struct SnowballDeleter {
  // Lets unique_ptr free a stemmer through libstemmer's own destructor.
  void operator()(sb_stemmer* stemmer) const { sb_stemmer_delete(stemmer); }
};

// A Snowball stemmer keeps its working buffer inside the object, so each thread gets
// its own, created on first use.
sb_stemmer* snowball(StemmerKind kind) {
  // The order of these names must match the slot numbers chosen in the switch below.
  static constexpr std::array<const char*, 4> kNames = {"english", "french", "turkish", "russian"};
  thread_local std::array<std::unique_ptr<sb_stemmer, SnowballDeleter>, 4> stemmers;
  std::size_t slot = 0;
  switch (kind) {
    case StemmerKind::English:
      slot = 0;
      break;
    case StemmerKind::French:
      slot = 1;
      break;
    case StemmerKind::Turkish:
      slot = 2;
      break;
    case StemmerKind::Russian:
      slot = 3;
      break;
    default:
      // Indonesian, None and Chinese have no Snowball stemmer; stem never asks for them here.
      return nullptr;
  }
  if (!stemmers[slot]) {
    stemmers[slot].reset(sb_stemmer_new(kNames[slot], "UTF_8"));
    // Only a libstemmer built without these algorithms gets here: a broken install.
    if (!stemmers[slot]) {
      throw std::runtime_error(std::string("Snowball stemmer unavailable: ") + kNames[slot]);
    }
  }
  return stemmers[slot].get();
}

}  // namespace

StemmerKind stemmer_kind(std::string_view locale) {
  // The match is exact and case-sensitive: "EN" or "en-US" give None.
  if (locale == "id") return StemmerKind::Indonesian;
  if (locale == "en") return StemmerKind::English;
  if (locale == "fr") return StemmerKind::French;
  if (locale == "tr") return StemmerKind::Turkish;
  if (locale == "ru") return StemmerKind::Russian;
  if (locale == "zh-Hans") return StemmerKind::Chinese;
  return StemmerKind::None;
}

bool has_stem_index(StemmerKind kind) {
  return kind != StemmerKind::Chinese;
}

bool is_word_character(char32_t c) {
  const auto code = static_cast<UChar32>(c);
  // ZWNJ and ZWJ count as word characters, so a word written with them is not cut in two.
  if (code == 0x200C || code == 0x200D) return true;
  if (code >= 0x0980 && code <= 0x09FF) return true;
  if (u_hasBinaryProperty(code, UCHAR_ALPHABETIC)) return true;
  const auto category = u_charType(code);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
         category == U_OTHER_NUMBER;
}

std::vector<std::string> tokenise(std::string_view text) {
  std::vector<std::string> words;
  // ICU's UTF-8 macros count in int32_t; translation texts are far smaller.
  const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  const char* bytes = text.data();
  // A start of -1 means the scan is not inside a word. `here` is where the current character
  // begins, so a word ends just before its separator.
  int32_t start = -1;
  int32_t at = 0;
  while (at < length) {
    const int32_t here = at;
    UChar32 c;
    U8_NEXT(bytes, at, length, c);
    // U8_NEXT sets c negative for an ill-formed sequence, which then ends the current word.
    const bool word = c >= 0 && is_word_character(static_cast<char32_t>(c));
    if (word) {
      if (start < 0) start = here;
    } else if (start >= 0) {
      words.push_back(lower(text.substr(start, here - start)));
      start = -1;
    }
  }
  // A word that runs to the end of the text is flushed here.
  if (start >= 0) words.push_back(lower(text.substr(start, length - start)));
  return words;
}

std::string stem(StemmerKind kind, std::string_view word) {
  switch (kind) {
    case StemmerKind::Indonesian:
      return stem_indonesian(word);
    case StemmerKind::English:
    case StemmerKind::French:
    case StemmerKind::Turkish:
    case StemmerKind::Russian: {
      // libstemmer takes an int length, so an empty or over-long word comes back unchanged.
      if (word.empty() || word.size() > INT_MAX) return std::string(word);
      sb_stemmer* stemmer = snowball(kind);
      const sb_symbol* out = sb_stemmer_stem(
          stemmer, reinterpret_cast<const sb_symbol*>(word.data()), static_cast<int>(word.size()));
      if (out == nullptr) throw std::bad_alloc();  // libstemmer's only failure
      // The result lives in the stemmer's buffer, which the next call on this thread reuses, so it
      // is copied out here.
      return std::string(reinterpret_cast<const char*>(out),
                         static_cast<std::size_t>(sb_stemmer_length(stemmer)));
    }
    case StemmerKind::None:
    case StemmerKind::Chinese:
      break;
  }
  return std::string(word);
}

std::string fold_diacritics(std::string_view word) {
  // ASCII carries no combining marks, so ICU is skipped.
  if (is_ascii(word)) return std::string(word);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  // One status covers both lookups. This failure, and any later one, returns the word unchanged.
  if (U_FAILURE(status)) return std::string(word);
  const icu::UnicodeString decomposed =
      nfd->normalize(icu::UnicodeString::fromUTF8(
                         icu::StringPiece(word.data(), static_cast<int32_t>(word.size()))),
                     status);
  if (U_FAILURE(status)) return std::string(word);
  // The combining diacritics (U+0300..U+036F) that follow a Latin letter go; any other
  // mark stays with its letter.
  icu::UnicodeString kept;
  bool after_latin = false;
  for (int32_t at = 0; at < decomposed.length();) {
    const UChar32 c = decomposed.char32At(at);
    at += U16_LENGTH(c);
    // after_latin changes only on base characters, so every mark in a run is judged by the base
    // before it. For example, "é" decomposes to e + U+0301, whose mark is dropped, while "й" is и
    // + U+0306, whose mark is kept, and NFC rejoins it.
    if (u_charType(c) == U_NON_SPACING_MARK) {
      if (after_latin && c >= 0x0300 && c <= 0x036F) continue;
    } else {
      UErrorCode script_status = U_ZERO_ERROR;
      after_latin = uscript_getScript(c, &script_status) == USCRIPT_LATIN;
    }
    kept.append(c);
  }
  const icu::UnicodeString composed = nfc->normalize(kept, status);
  if (U_FAILURE(status)) return std::string(word);
  std::string out;
  composed.toUTF8String(out);
  return out;
}

}  // namespace lumara
