// Which words of an Arabic hit to mark: the words of the shown (Uthmani) text that the
// query matched, in whichever search form it matched.
//
// Threads: pure functions, callable from any thread.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "search/search_result.h"

namespace lumara {

// `text` is the ayah's stored text, `simple` its Simple Clean line and `form` the query
// as searched (query_search_form). Occurrences of `form` in the Uthmani forms mark the
// words they touch; when it occurs in neither, its occurrences in the Simple Clean form
// mark the Uthmani words paired with the words they touch (align_words). Neighbouring
// marked words make one mark, spaces and pause marks between them included. The
// basmalah that opens the ayah is never marked (it is not searched).
std::vector<ArabicMark> arabic_marks(std::uint16_t surah, std::uint16_t ayah, std::string_view text,
                                     std::string_view simple, std::string_view form);

}  // namespace lumara
