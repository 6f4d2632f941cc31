// Word splitting and stemming of translation text, shared by the stem index that the
// translation import builds and by the translation search that queries it: both sides
// must cut and stem words identically or the index finds nothing.
//
// Threads: every function here may be called from any thread at the same time (the
// Snowball stemmers are kept per thread).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumara {

enum class StemmerKind {
  Indonesian,  // our dictionary-based confix stripping
  English,     // Snowball
  French,      // Snowball
  Turkish,     // Snowball
  Russian,     // Snowball
  None,        // the stem of a word is the word (Malay, Bengali, anything else)
  Chinese,     // no stemming and no stem index: search matches substrings
};

// The stemmer of an interface language code ("id", "en", …, "zh-Hans").
StemmerKind stemmer_kind(std::string_view locale);

// False only for Chinese, whose translation gets no stem index rows.
bool has_stem_index(StemmerKind kind);

// A word character: Unicode Alphabetic, a number (Nd, Nl, No), anything in the Bengali
// block U+0980..U+09FF (vowel signs and virama are not all Alphabetic), ZWNJ or ZWJ.
bool is_word_character(char32_t c);

// The words of a text in order, repetitions kept: maximal runs of word characters (a
// hyphen and every other character separate words), each fully lower-cased. Bytes that
// are not valid UTF-8 separate words as well.
std::vector<std::string> tokenise(std::string_view text);

// The stem of an already lower-cased word for the given stemmer; the word itself for
// None and Chinese.
std::string stem(StemmerKind kind, std::string_view word);

// The word as the full-text index compares it (SQLite's unicode61 tokenizer with
// remove_diacritics 2): Latin letters lose their diacritics ("éternel" → "eternel",
// "şükür" → "sukur"); letters of other scripts keep theirs ("й" stays "й"). Takes and
// gives lower-cased UTF-8.
std::string fold_diacritics(std::string_view word);

}  // namespace lumara
