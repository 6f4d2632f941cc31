#include "text/stem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "text/indonesian_stemmer.h"

namespace lumara {
namespace {

using Words = std::vector<std::string>;

TEST(Tokenise, SplitsAtEverythingButWordCharactersAndLowerCases) {
  struct Case {
    std::string text;
    Words words;
  };
  const std::vector<Case> cases = {
      // Apostrophe, hyphen, comma, space and colon all separate words.
      {"Allah's Mercy-giving, 2:255", {"allah", "s", "mercy", "giving", "2", "255"}},
      {"", {}},
      {" -- , ", {}},
      {"In the name of Allāh,[1] the Entirely Merciful",
       {"in", "the", "name", "of", "allāh", "1", "the", "entirely", "merciful"}},
      {"Qur’ān (ﷺ)", {"qur", "ān", "ﷺ"}},
      {"L'ÉCOLE Ça", {"l", "école", "ça"}},
      {"Во имя Аллаха", {"во", "имя", "аллаха"}},
      {"KİTAPLARI okudum", {"ki\u0307taplari", "okudum"}},  // root lower-casing: İ keeps its dot
      {"Straße STRASSE", {"straße", "strasse"}},
      // Han characters are alphabetic: a run without spaces is one word.
      {"奉至仁至慈的真主之名，", {"奉至仁至慈的真主之名"}},
      // Bengali vowel signs and virama stay inside the word; the danda separates.
      {"পরম করুণাময়। আল্লাহ", {"পরম", "করুণাময়", "আল্লাহ"}},
      // Numbers of every kind: Arabic-Indic digits (Nd), Roman numerals (Nl), fractions (No).
      {"٢٥٥ Ⅻ ½", {"٢٥٥", "ⅻ", "½"}},
      // Zero width (non-)joiners are part of a word.
      {"a\u200Cb c\u200Dd", {"a\u200Cb", "c\u200Dd"}},
      // Bytes that are not UTF-8 separate words instead of being dropped into them.
      {"ab\xFF"
       "cd\xC3",
       {"ab", "cd"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tokenise(c.text), c.words) << c.text;
  }
}

TEST(Tokenise, KeepsRepetitionsInTextOrder) {
  EXPECT_EQ(tokenise("Say: He is Allah, He is One. He"),
            (Words{"say", "he", "is", "allah", "he", "is", "one", "he"}));
}

TEST(WordCharacter, FollowsTheDefinition) {
  EXPECT_TRUE(is_word_character(U'a'));
  EXPECT_TRUE(is_word_character(U'ā'));
  EXPECT_TRUE(is_word_character(U'7'));
  EXPECT_TRUE(is_word_character(U'\u09CD'));  // Bengali virama (not Alphabetic)
  EXPECT_TRUE(is_word_character(U'\u200C'));
  EXPECT_FALSE(is_word_character(U'-'));
  EXPECT_FALSE(is_word_character(U'\''));
  EXPECT_FALSE(is_word_character(U'\u2019'));
  EXPECT_FALSE(is_word_character(U' '));
  EXPECT_FALSE(is_word_character(U'\u0964'));  // danda
}

// As SQLite's unicode61 tokenizer with remove_diacritics 2 folds them (checked against
// its vocabulary table): Latin letters only.
TEST(FoldDiacritics, DropsTheDiacriticsOfLatinLettersOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"éternels", "eternels"},
      {"şükür", "sukur"},
      {"ça", "ca"},
      {"ñandú", "nandu"},
      {"ḕ", "e"},                  // e with macron and grave: both marks go
      {"ki̇taplari", "kitaplari"},  // the dot that lower-cased İ keeps
      {"ı", "ı"},                  // dotless i is a letter of its own
      {"мой", "мой"},              // Cyrillic й keeps its breve
      {"ёж", "ёж"},
      {"করুণাময়", "করুণাময়"},  // Bengali signs are not Latin diacritics
      {"mercy", "mercy"},
      {"", ""},
  };
  for (const auto& [word, folded] : cases) EXPECT_EQ(fold_diacritics(word), folded) << word;
}

TEST(StemmerKind, ByLocale) {
  EXPECT_EQ(stemmer_kind("id"), StemmerKind::Indonesian);
  EXPECT_EQ(stemmer_kind("en"), StemmerKind::English);
  EXPECT_EQ(stemmer_kind("fr"), StemmerKind::French);
  EXPECT_EQ(stemmer_kind("tr"), StemmerKind::Turkish);
  EXPECT_EQ(stemmer_kind("ru"), StemmerKind::Russian);
  EXPECT_EQ(stemmer_kind("ms"), StemmerKind::None);
  EXPECT_EQ(stemmer_kind("bn"), StemmerKind::None);
  EXPECT_EQ(stemmer_kind("de"), StemmerKind::None);
  EXPECT_EQ(stemmer_kind("zh-Hans"), StemmerKind::Chinese);
  EXPECT_FALSE(has_stem_index(StemmerKind::Chinese));
  EXPECT_TRUE(has_stem_index(StemmerKind::None));
  EXPECT_TRUE(has_stem_index(StemmerKind::English));
}

TEST(Stem, SnowballLanguages) {
  struct Case {
    StemmerKind kind;
    std::string word;
    std::string stem;
  };
  const std::vector<Case> cases = {
      {StemmerKind::English, "merciful", "merci"},
      {StemmerKind::English, "mercy", "merci"},
      {StemmerKind::English, "believers", "believ"},
      {StemmerKind::English, "believe", "believ"},
      {StemmerKind::French, "croyants", "croi"},
      {StemmerKind::French, "croyant", "croi"},
      {StemmerKind::French, "miséricordieux", "miséricordi"},
      {StemmerKind::Turkish, "kitapları", "kitap"},
      {StemmerKind::Russian, "верующие", "вер"},
      {StemmerKind::Russian, "верующих", "вер"},
      {StemmerKind::Russian, "милостивый", "милостив"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stem(c.kind, c.word), c.stem) << c.word;
  }
}

TEST(Stem, NoStemmerReturnsTheWord) {
  for (const auto kind : {StemmerKind::None, StemmerKind::Chinese}) {
    EXPECT_EQ(stem(kind, "bertakwa"), "bertakwa");
    EXPECT_EQ(stem(kind, "আল্লাহ"), "আল্লাহ");
    EXPECT_EQ(stem(kind, "真主"), "真主");
  }
  EXPECT_EQ(stem(StemmerKind::English, ""), "");
}

// Words and the roots the Indonesian stemmer must find, grouped by the affixes at work.
TEST(IndonesianStemmer, FindsRoots) {
  struct Case {
    const char* word;
    const char* root;
  };
  const std::vector<Case> cases = {
      // me- with its nasal forms; the nasal replaces the root's first letter.
      {"menyembah", "sembah"},  // meny- for s
      {"menulis", "tulis"},     // men- for t
      {"memukul", "pukul"},     // mem- for p
      {"mengatakan", "kata"},   // meng- for k, with -kan
      {"mengambil", "ambil"},   // meng- before a vowel
      {"memakan", "makan"},     // mem- before an m-root
      {"membawa", "bawa"},
      {"mendengar", "dengar"},
      {"menjawab", "jawab"},
      {"mengecat", "cat"},  // menge- before a one-syllable root
      {"melihat", "lihat"},
      {"merasa", "rasa"},
      // di-, ter-, ber-, ke-, se-
      {"disembah", "sembah"},
      {"diturunkan", "turun"},
      {"terdapat", "dapat"},
      {"termasuk", "masuk"},
      {"berfirman", "firman"},
      {"beriman", "iman"},     // ber- before a vowel
      {"bekerja", "kerja"},    // be- before C-er
      {"belajar", "belajar"},  // listed as a word of its own
      {"seorang", "orang"},
      // pe- in its forms
      {"penyembah", "sembah"},
      {"pengampun", "ampun"},  // not peng-kam-pun
      {"penolong", "tolong"},
      {"pemberi", "beri"},
      {"pelindung", "lindung"},
      {"petunjuk", "tunjuk"},
      {"pendusta", "dusta"},
      // suffixes -kan, -an, -i
      {"menciptakan", "cipta"},
      {"berikan", "beri"},  // beri-kan, not ber-ikan
      {"balasan", "balas"},
      {"makanan", "makan"},
      {"kehendaki", "kehendak"},
      {"mengikuti", "ikut"},
      {"pemasukan", "masuk"},  // -an after a root ending in k, not -kan
      // particles and possessives
      {"katakanlah", "kata"},
      {"siapakah", "siapa"},
      {"tuhanmu", "tuhan"},
      {"tuhanku", "tuhan"},
      {"rahmatnya", "rahmat"},
      {"berikanlah", "beri"},
      {"bertakwalah", "takwa"},
      // confixes and stacked prefixes
      {"kebaikan", "baik"},
      {"kebesaran", "besar"},
      {"kekuasaan", "kuasa"},
      {"perbuatan", "buat"},
      {"pertolongan", "tolong"},
      {"perjanjian", "janji"},
      {"keberhasilan", "hasil"},
      {"memperbaiki", "baik"},
      {"diperbaiki", "baik"},
      {"mempersekutukan", "sekutu"},
      {"sesungguhnya", "sungguh"},
      {"memperhatikan", "perhati"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stem(StemmerKind::Indonesian, c.word), c.root) << c.word;
  }
}

TEST(IndonesianStemmer, LeavesWordsAloneThatItCannotRead) {
  for (const char* word : {
           "mu'min",    // not only a-z
           "allāh",     // a letter outside a-z
           "2",         // digits
           "dia",       // too short to strip
           "rahmat",    // a root already
           "xyzberxyz"  // no root anywhere
       }) {
    EXPECT_EQ(stem(StemmerKind::Indonesian, word), word);
  }
}

TEST(IndonesianStemmer, RootTableComesFromTheWordList) {
  const auto roots = indonesian_roots();
  ASSERT_GT(roots.size(), 10000u);
  EXPECT_TRUE(std::is_sorted(roots.begin(), roots.end()));
  EXPECT_EQ(std::adjacent_find(roots.begin(), roots.end()), roots.end());
  EXPECT_TRUE(std::all_of(roots.begin(), roots.end(), [](std::string_view word) {
    return !word.empty() &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  }));
  for (const char* root : {"sembah", "ajar", "rahmat", "kasih", "allah"}) {
    EXPECT_TRUE(is_indonesian_root(root)) << root;  // allah: a capitalised entry, lower-cased
  }
  EXPECT_FALSE(is_indonesian_root("menyembah"));
  EXPECT_FALSE(is_indonesian_root("aba-aba"));  // hyphenated entries are left out
}

}  // namespace
}  // namespace lumara
