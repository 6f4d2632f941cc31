// The compiled-in table of the translation shipped for each interface language.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace lumara {

struct TranslationSource {
  std::string_view locale;           // interface language code
  std::string_view key;              // translation key, e.g. "english_saheeh"
  std::string_view source_id;        // id of its `sources` row
  std::string_view licence;          // licence id
  std::string_view attribution_url;  // page that credits the translation
  std::string_view source_url;       // where the text was taken from
};

// In the order of the language picker: id, en, ms, tr, fr, bn, ru, zh-Hans.
std::span<const TranslationSource> translation_sources();
const TranslationSource* translation_for_locale(std::string_view locale);
const TranslationSource* translation_for_source_id(std::string_view source_id);

}  // namespace lumara
