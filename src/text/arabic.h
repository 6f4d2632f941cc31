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

// How the superscript ("dagger") alef of the Uthmani spelling is read: dropped, as
// normalise_arabic does, or as the plain alef that everyday spelling writes in most
// words (ٱلرَّحْمَـٰنِ read as الرحمان, ٱلْكِتَـٰبُ as الكتاب).
enum class DaggerAlef { Dropped, AsAlef };

// normalise_arabic, with the superscript alef read as `dagger` says.
std::string normalise_arabic(std::string_view text, DaggerAlef dagger);

// The Arabic letters: U+0620..U+064A, U+066E..U+06D3 and U+06FA..U+06FF. Harakat,
// signs, the Arabic comma and digits are not among them.
bool is_arabic_letter(char32_t c);

}  // namespace lumara
