# Builds the Indonesian stemmer's root table from a Hunspell word list (.dic) at build
# time, so the list itself never enters the source tree.
#   cmake -DDIC=<id_ID.dic> -DOUT=<generated .cpp> -P indonesian_stemmer.cmake
# Each .dic line is "word[/flags][ morphology]"; the first line is a word count. Only
# entries made of letters a-z (any case) are kept, lower-cased, sorted and unique:
# hyphenated forms never reach the stemmer, which sees words split at hyphens.
cmake_minimum_required(VERSION 3.25)
if(NOT DIC OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DDIC=<file.dic> -DOUT=<file.cpp> -P indonesian_stemmer.cmake")
endif()

file(READ "${DIC}" content)
string(REPLACE "\r" "" content "${content}")
string(REGEX REPLACE "/[^\n]*" "" content "${content}")
string(REGEX REPLACE "[ \t][^\n]*" "" content "${content}")
# Drop whole lines holding anything but letters (also ';' and '[' that would upset a list).
string(REGEX REPLACE "[^\n]*[^A-Za-z\n][^\n]*" "" content "${content}")
string(TOLOWER "${content}" content)
string(REPLACE "\n" ";" words "${content}")
list(FILTER words INCLUDE REGEX "^[a-z]+$")
list(REMOVE_DUPLICATES words)
list(SORT words COMPARE STRING)
list(LENGTH words count)
if(count LESS 10000)
  message(FATAL_ERROR "${DIC}: only ${count} root words; is this the Indonesian Hunspell list?")
endif()
list(JOIN words "\\n\"\n    \"" body)

# One string of newline-separated words: a single literal compiles in moments, where
# an array of tens of thousands of string objects keeps an optimising compiler busy
# for minutes.
file(WRITE "${OUT}.tmp"
"// Generated at build time from ${DIC} (Hunspell Indonesian, LGPL-3). Do not edit.
#include <cstddef>

namespace lumara::generated {

extern const char kIndonesianRootText[];
extern const std::size_t kIndonesianRootCount;

const char kIndonesianRootText[] =
    \"${body}\\n\";
const std::size_t kIndonesianRootCount = ${count};

}  // namespace lumara::generated
")
file(RENAME "${OUT}.tmp" "${OUT}")
