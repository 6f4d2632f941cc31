// FTS5 query texts built from search words. The user's text never reaches FTS5 as
// syntax: every word goes in as an FTS5 string (double quotes, inner quotes doubled),
// so quotes, "*", "^", "-", "+", parentheses, column filters, NEAR and AND/OR/NOT in
// a query can only ever be searched as words. The only operators are the ones written
// here ("*" for a prefix, OR between alternatives, the grouping parentheses), and the
// texts are bound as statement parameters, never spliced into SQL.
//
// Threads: pure functions, callable from any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "text/stem.h"

namespace lumara {

// Words of at least this many characters are searched as prefixes, and marked where a
// text word starts with them; shorter ones only where a text word equals them.
inline constexpr std::size_t kPrefixMinCharacters = 3;

// "text" → "\"text\"", with every inner double quote doubled.
std::string fts_string(std::string_view text);

// The Indonesian spelling group that a query word stands for: the group of the first
// member (groups and members in table order) that equals the word, or that starts with
// it when the word has at least 3 characters. Empty when there is none.
std::span<const std::string_view> indonesian_spelling_group(std::string_view word);

// The FTS5 query for one word: its string, followed by "*" when it has at least 3
// characters; for a word of an Indonesian spelling group (Indonesian stemmer only) the
// group's members written that way, joined by " OR " inside parentheses.
std::string term_expression(std::string_view word, StemmerKind kind);

// The words, with any double quote removed, joined by single spaces, as one FTS5
// string: rows holding the words next to each other in this order.
std::string phrase_expression(std::span<const std::string> words);

}  // namespace lumara
