// Indonesian stemming by dictionary-based confix stripping: affixes are peeled off in
// the order Indonesian stacks them, and a candidate counts as the root only when it is a
// known root word. The root words are compiled in from the Indonesian Hunspell word list
// at build time.
//
// Threads: pure functions over constant tables; callable from any thread.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace lumara {

// The root of a lower-case word, or the word itself when no root is found. Words with
// anything other than the letters a to z, and words shorter than four letters, are
// returned unchanged.
std::string stem_indonesian(std::string_view word);

// True when the word is in the compiled-in root table.
bool is_indonesian_root(std::string_view word);

// The root table: lower-case a-z words, sorted and without repetitions.
std::span<const std::string_view> indonesian_roots();

}  // namespace lumara
