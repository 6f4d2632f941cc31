#include "text/arabic.h"

#include <optional>

#include "util/utf8.h"

namespace lumara {
namespace {

constexpr bool in(char32_t c, char32_t first, char32_t last) {
  return c >= first && c <= last;
}

// The plain form of one code point, or nothing when it is dropped. The first matching
// rule wins; the ranges leave U+06DD (end of ayah), U+06DE (rub el hizb) and U+06E9
// (place of sajdah) alone because they carry meaning in the search form.
constexpr std::optional<char32_t> fold(char32_t c) {
  if (in(c, 0x0610, 0x061A)) return std::nullopt;  // small signs above and below letters
  if (in(c, 0x064B, 0x065F)) return std::nullopt;  // harakat, tanwin, shadda, sukun, small hamzas
  if (c == 0x0640 || c == 0x0670) return std::nullopt;  // tatweel, superscript alef
  if (in(c, 0x06D6, 0x06DC) || in(c, 0x06DF, 0x06E8) || in(c, 0x06EA, 0x06ED) ||
      in(c, 0x08D3, 0x08FF)) {
    return std::nullopt;  // pause, recitation and small-letter marks
  }
  if (in(c, 0x200B, 0x200F)) return std::nullopt;  // zero-width characters and direction marks
  if (c == 0x0622 || c == 0x0623 || c == 0x0625 || c == 0x0671) return 0x0627;
  if (c == 0x0649 || c == 0x06CC) return 0x064A;
  return c;
}

}  // namespace

std::string normalise_arabic(std::string_view text) {
  return normalise_arabic(text, DaggerAlef::Dropped);
}

std::string normalise_arabic(std::string_view text, DaggerAlef dagger) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const auto c = utf8::next(text, pos);
    if (!c) {
      out.append(text.substr(start, pos - start));
      continue;
    }
    const std::optional<char32_t> folded =
        *c == 0x0670 && dagger == DaggerAlef::AsAlef ? std::optional<char32_t>(0x0627) : fold(*c);
    if (!folded) continue;
    if (*folded == *c) {
      out.append(text.substr(start, pos - start));
    } else {
      utf8::append(out, *folded);
    }
  }
  return out;
}

bool is_arabic_letter(char32_t c) {
  return in(c, 0x0620, 0x064A) || in(c, 0x066E, 0x06D3) || in(c, 0x06FA, 0x06FF);
}

}  // namespace lumara
