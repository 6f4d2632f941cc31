// Arabic normalisation: the one plain form of Uthmani text used both for the stored
// `norm` column and for search queries, so the two always agree character for
// character.
//
// Threads: pure function, callable from any thread.
#pragma once

#include <string>
#include <string_view>

namespace lumara {

// Drops harakat, Qur'anic annotation marks, tatweel, the superscript alef and
// zero-width format characters, and folds the alef forms to U+0627 and alef maksura
// and Farsi yeh to U+064A. Everything else (spaces, digits, Latin, the ayah-end sign,
// hamza letters) is copied unchanged; nothing is trimmed or collapsed. Bytes that are
// not valid UTF-8 are copied as they are.
std::string normalise_arabic(std::string_view text);

}  // namespace lumara
