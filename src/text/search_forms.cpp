/*
 * Builds the normalised word lists that Arabic search matches against, and pairs up words across
 * two spellings of one ayah. search_words splits text at spaces and keeps the tokens that hold an
 * Arabic letter. basmalah_words checks the first four of those words by skeleton, so
 * ayah_search_forms can drop them before joining each spelling with joined_form. query_search_form
 * puts a typed query through the same split and join. align_words walks two word lists side by
 * side, comparing skeletons, with a bounded look-ahead where they stop agreeing.
 */
#include "text/search_forms.h"

#include <algorithm>
#include <array>

#include "util/utf8.h"

namespace lumara {
namespace {

bool has_arabic_letter(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const auto c = utf8::next(text, pos);
    if (c && is_arabic_letter(*c)) return true;
  }
  return false;
}

// The consonantal skeleton of a normalised word: the letters that both spellings
// write, so that الزكاة and الزكوة, or الليل and اليل, compare equal.
std::u32string skeleton(std::string_view word) {
  std::u32string out;
  for (std::size_t pos = 0; pos < word.size();) {
    const auto c = utf8::next(word, pos);
    // A sequence that does not decode adds nothing to the skeleton.
    if (!c) continue;
    char32_t letter = *c;
    switch (letter) {
      case 0x0627:  // alef
      case 0x0648:  // waw
      case 0x064A:  // yeh
      case 0x0649:  // alef maksura
      case 0x0621:  // hamza
      case 0x0624:  // waw with hamza
      case 0x0626:  // yeh with hamza
        // These letters are dropped outright, so spellings that differ only in long vowels or
        // hamza seats give the same skeleton.
        continue;
      case 0x0629:  // teh marbuta
        letter = 0x0647;
        break;
      default:
        break;
    }
    // Repeats collapse after the dropped letters are gone. For example, الليل keeps ل ل ل and اليل
    // keeps ل ل, and both become the single ل.
    if (out.empty() || out.back() != letter) out.push_back(letter);
  }
  return out;
}

std::u32string skeleton_of(std::span<const SearchWord> words, std::size_t first,
                           std::size_t count) {
  std::string joined;
  // The forms are concatenated without a space, so two words of one spelling can be compared with
  // a single word of the other.
  for (std::size_t i = first; i < first + count; ++i) joined += words[i].form;
  return skeleton(joined);
}

}  // namespace

std::vector<SearchWord> search_words(std::string_view text, DaggerAlef dagger) {
  std::vector<SearchWord> words;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find(' ', begin);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view token = text.substr(begin, end - begin);
    // Empty tokens from doubled spaces and letterless tokens such as pause marks are skipped.
    // begin and end stay byte offsets into the text as given.
    if (!token.empty() && has_arabic_letter(token)) {
      words.push_back({normalise_arabic(token, dagger), begin, end});
    }
    begin = end + 1;
  }
  return words;
}

std::size_t basmalah_words(std::uint16_t surah, std::uint16_t ayah,
                           std::span<const SearchWord> words) {
  // Only ayah 1 of surahs 2 to 114, except 9, can carry a separate basmalah, and it needs four
  // words.
  if (ayah != 1 || surah < 2 || surah == 9 || words.size() < 4) return 0;
  // Built once and compared by skeleton, so both the Uthmani and the Simple Clean spellings of the
  // basmalah match.
  static const std::array<std::u32string, 4> basmalah = {
      skeleton("\u0628\u0633\u0645"), skeleton("\u0627\u0644\u0644\u0647"),
      skeleton("\u0627\u0644\u0631\u062d\u0645\u0646"),
      skeleton("\u0627\u0644\u0631\u062d\u064a\u0645")};
  for (std::size_t i = 0; i < basmalah.size(); ++i) {
    if (skeleton(words[i].form) != basmalah[i]) return 0;
  }
  return basmalah.size();
}

std::string joined_form(std::span<const SearchWord> words, std::size_t first) {
  std::string out;
  // A `first` at or past words.size() gives an empty string.
  for (std::size_t i = first; i < words.size(); ++i) {
    if (!out.empty()) out += ' ';
    out += words[i].form;
  }
  return out;
}

AyahSearchForms ayah_search_forms(std::uint16_t surah, std::uint16_t ayah, std::string_view uthmani,
                                  std::string_view simple) {
  // The basmalah is counted per spelling, because each text is split and normalised on its own.
  auto form = [&](std::string_view text, DaggerAlef dagger) {
    const auto words = search_words(text, dagger);
    return joined_form(words, basmalah_words(surah, ayah, words));
  };
  return {form(uthmani, DaggerAlef::Dropped), form(uthmani, DaggerAlef::AsAlef),
          form(simple, DaggerAlef::Dropped)};
}

std::string query_search_form(std::string_view query) {
  std::string cleaned(query);
  std::erase_if(cleaned, [](char c) { return c == '%' || c == '_'; });
  // Any white space separates words, not only U+0020.
  std::string spaced;
  for (std::size_t pos = 0; pos < cleaned.size();) {
    const std::size_t start = pos;
    const auto c = utf8::next(cleaned, pos);
    // Each white-space character becomes one U+0020, and every other character is copied byte for
    // byte. Runs of spaces turn into empty tokens that search_words drops.
    if (c && utf8::is_white_space(*c)) {
      spaced += ' ';
    } else {
      spaced.append(cleaned, start, pos - start);
    }
  }
  return joined_form(search_words(spaced, DaggerAlef::Dropped));
}

std::vector<WordSpan> align_words(std::span<const SearchWord> from,
                                  std::span<const SearchWord> to) {
  // Every word of `from` starts with the span {0, 0}; when `to` is empty, they all keep it.
  std::vector<WordSpan> spans(from.size());
  if (to.empty()) return spans;
  std::size_t i = 0;
  std::size_t j = 0;
  // The bounds are checked first, so a look-ahead past either end counts as no match.
  auto same = [&](std::size_t fi, std::size_t fn, std::size_t tj, std::size_t tn) {
    return fi + fn <= from.size() && tj + tn <= to.size() &&
           skeleton_of(from, fi, fn) == skeleton_of(to, tj, tn);
  };
  while (i < from.size() && j < to.size()) {
    // Three cases are tried in order: one word to one word, two words of `from` to one word of
    // `to`, then one word of `from` to two words of `to`.
    if (same(i, 1, j, 1)) {
      spans[i++] = {j, j + 1};
      ++j;
    } else if (same(i, 2, j, 1)) {
      spans[i] = spans[i + 1] = {j, j + 1};
      i += 2;
      ++j;
    } else if (same(i, 1, j, 2)) {
      spans[i++] = {j, j + 2};
      j += 2;
    } else {
      // The spellings part here: find the nearest pair of words that agree again,
      // nearest by the number of words skipped on both sides together.
      constexpr std::size_t kReach = 6;
      // These defaults apply when nothing agrees within reach. The remaining words of `from` all
      // get the span to the end of `to`, and the loop ends.
      std::size_t skip_from = from.size() - i;
      std::size_t skip_to = to.size() - j;
      bool found = false;
      // d is the total number of words skipped, with a of them in `from`, so the smallest total
      // wins. For d = 1, the pair (skip 0 in `from`, 1 in `to`) is tried before (1, 0). With
      // skip_from = 0, an extra word of `to` is passed over and no word of `from` points at it.
      for (std::size_t d = 1; d <= kReach && !found; ++d) {
        for (std::size_t a = 0; a <= d && !found; ++a) {
          if (same(i + a, 1, j + d - a, 1)) {
            skip_from = a;
            skip_to = d - a;
            found = true;
          }
        }
      }
      // The max gives each skipped word of `from` at least one word of `to`, even when skip_to is
      // 0. For example, skip_from = 2 and skip_to = 0 give both words {j, j+1}, and j stays where
      // it is. The min keeps the span inside `to`.
      const WordSpan between{j, std::min(to.size(), j + std::max<std::size_t>(skip_to, 1))};
      for (std::size_t k = i; k < i + skip_from; ++k) spans[k] = between;
      i += skip_from;
      j += skip_to;
    }
  }
  // Words of `from` left over once `to` ran out belong with its last word.
  for (; i < from.size(); ++i) spans[i] = {to.size() - 1, to.size()};
  return spans;
}

}  // namespace lumara
