/*
 * Holds the fixed table of eight translations, one per interface language. A row is found by
 * locale or by source id with a linear scan that returns a pointer into the table, or null.
 */
#include "core/translation_sources.h"

#include <array>

namespace lumara {
namespace {

// ms, bn and ru come from Tanzil's translation collection, so they are credited to it
// (ids "tanzil-…", licence "tanzil-trans"); the others come from QuranEnc.
constexpr std::array<TranslationSource, 8> kTranslations{{
    {"id", "indonesian_affairs", "quranenc-indonesian-affairs", "quranenc",
     "https://quranenc.com/en/browse/indonesian_affairs",
     "https://quranenc.com/api/v1/translation/sura/indonesian_affairs/"},
    {"en", "english_saheeh", "quranenc-english-saheeh", "quranenc",
     "https://quranenc.com/en/browse/english_saheeh",
     "https://quranenc.com/api/v1/translation/sura/english_saheeh/"},
    {"ms", "malay_basmeih", "tanzil-malay-basmeih", "tanzil-trans",
     "https://tanzil.net/trans/ms.basmeih", "https://tanzil.net/trans/ms.basmeih"},
    {"tr", "turkish_rwwad", "quranenc-turkish-rwwad", "quranenc",
     "https://quranenc.com/en/browse/turkish_rwwad",
     "https://quranenc.com/api/v1/translation/sura/turkish_rwwad/"},
    {"fr", "french_montada", "quranenc-french-montada", "quranenc",
     "https://quranenc.com/en/browse/french_montada",
     "https://quranenc.com/api/v1/translation/sura/french_montada/"},
    {"bn", "bengali_muhiuddin", "tanzil-bengali-muhiuddin", "tanzil-trans",
     "https://tanzil.net/trans/bn.bengali", "https://tanzil.net/trans/bn.bengali"},
    {"ru", "russian_kuliev", "tanzil-russian-kuliev", "tanzil-trans",
     "https://tanzil.net/trans/ru.kuliev", "https://tanzil.net/trans/ru.kuliev"},
    {"zh-Hans", "chinese_makin", "quranenc-chinese-makin", "quranenc",
     "https://quranenc.com/en/browse/chinese_makin",
     "https://quranenc.com/api/v1/translation/sura/chinese_makin/"},
}};

}  // namespace

// The span views a constexpr array with static storage, so it and any pointer from the lookups
// stay valid for the whole run. Its order is the picker order.
std::span<const TranslationSource> translation_sources() {
  return kTranslations;
}

// Exact byte comparison: "zh-Hans" matches only that spelling, not "zh" or "zh-hans". An unknown
// locale gives null, which callers must check.
const TranslationSource* translation_for_locale(std::string_view locale) {
  for (const auto& source : kTranslations) {
    if (source.locale == locale) return &source;
  }
  return nullptr;
}

// The table's source ids are all distinct, so at most one row matches.
const TranslationSource* translation_for_source_id(std::string_view source_id) {
  for (const auto& source : kTranslations) {
    if (source.source_id == source_id) return &source;
  }
  return nullptr;
}

}  // namespace lumara
