// The unrestricted Damerau–Levenshtein distance (insertions, deletions, substitutions
// and transpositions of adjacent characters, each costing 1, with edits allowed between
// transposed characters), counted on Unicode scalar values.
//
// Threads: pure functions, callable from any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace lumara {

std::size_t damerau_levenshtein(std::u32string_view a, std::u32string_view b);

// The distance when it is at most `bound`, otherwise some value above `bound`; stops
// as soon as no alignment can stay within the bound. Spelling suggestions only ask
// whether a term lies within 1 or 2 edits.
std::size_t damerau_levenshtein_within(std::u32string_view a, std::u32string_view b,
                                       std::size_t bound);

}  // namespace lumara
