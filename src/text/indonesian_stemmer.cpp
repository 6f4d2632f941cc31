#include "text/indonesian_stemmer.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>
#include <vector>

namespace lumara {
namespace generated {
// Written at build time from the Hunspell word list (see indonesian_stemmer.cmake).
extern const char kIndonesianRootText[];  // sorted words, each ended by '\n'
extern const std::size_t kIndonesianRootCount;
}  // namespace generated

namespace {

// A word is an affixed form of a root:
//   [prefix [prefix [prefix]]] root [derivational suffix] [possessive] [particle]
// with the prefixes' nasal and r-endings fused into the root's first letter (me+tulis
// is menulis, me+sembah is menyembah, ber+ajar is belajar). Every way of taking affixes
// off is tried, and a remainder counts only when it is a known root. Among the readings
// that reach a root, the one with the fewest affixes wins (pengampun is peng-ampun, not
// peng-kam-pun; beriman is ber-iman, not be-rim-an); between readings with as many
// affixes the order of the search decides, which follows the classic confix-stripping
// order: suffixes alone, then for the confix shapes that favour it the prefixes first,
// then the suffixes first with the prefixes of what is left.

constexpr std::size_t kMinRoot = 3;  // shorter dictionary entries are letters and codes
constexpr int kMaxPrefixes = 3;

enum class Prefix : unsigned { Di, Ke, Se, Be, Te, Me, Pe, Ku };
enum class Suffix { None, I, Kan, An };

bool is_vowel(char c) {
  return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}
bool is_consonant(char c) {
  return c >= 'a' && c <= 'z' && !is_vowel(c);
}
bool is_one_of(char c, std::string_view set) {
  return c != '\0' && set.find(c) != std::string_view::npos;
}

bool is_root(std::string_view word) {
  return word.size() >= kMinRoot && is_indonesian_root(word);
}

// The readings of a word's outermost prefix: its kind and the remainders to try, most
// likely first. Nothing when the word does not start with a prefix.
struct Peel {
  Prefix kind;
  std::vector<std::string> rests;
};

std::optional<Peel> peel_prefix(std::string_view w, bool outermost) {
  const auto at = [&](std::size_t i) { return i < w.size() ? w[i] : '\0'; };
  const auto starts = [&](std::string_view lead) { return w.starts_with(lead); };
  const auto rest = [&](std::size_t n) { return std::string(w.substr(n)); };
  // The remainder after n letters with a root letter restored in front.
  const auto restore = [&](char letter, std::size_t n) {
    return letter + std::string(w.substr(n));
  };
  const auto peel = [](Prefix kind, std::vector<std::string> rests) {
    return std::optional<Peel>(Peel{kind, std::move(rests)});
  };

  if (starts("di")) return peel(Prefix::Di, {rest(2)});
  if (starts("ke")) return peel(Prefix::Ke, {rest(2)});
  if (starts("se")) return peel(Prefix::Se, {rest(2)});
  // The proclitics ku- and kau- (I, you) stand only at the very front.
  if (outermost && starts("kau")) return peel(Prefix::Ku, {rest(3)});
  if (outermost && starts("ku")) return peel(Prefix::Ku, {rest(2)});

  if (starts("be")) {
    if (starts("belajar")) return peel(Prefix::Be, {rest(3)});  // ber+ajar
    if (starts("ber")) {
      if (is_vowel(at(3))) return peel(Prefix::Be, {rest(3), rest(2)});  // ber-V, be-rV
      if (is_consonant(at(3)) && at(3) != 'r') return peel(Prefix::Be, {rest(3)});
    }
    // be-C1erC2: bekerja, beserta, beternak
    if (is_consonant(at(2)) && !is_one_of(at(2), "rl") && at(3) == 'e' && at(4) == 'r' &&
        is_consonant(at(5)))
      return peel(Prefix::Be, {rest(2)});
    return std::nullopt;
  }

  if (starts("te")) {
    if (starts("ter")) {
      if (is_vowel(at(3))) return peel(Prefix::Te, {rest(3), rest(2)});  // ter-V, te-rV
      if (is_consonant(at(3)) && at(3) != 'r') return peel(Prefix::Te, {rest(3)});
    }
    if (is_consonant(at(2)) && at(2) != 'r' && at(3) == 'e' && at(4) == 'r' && is_consonant(at(5)))
      return peel(Prefix::Te, {rest(2)});
    return std::nullopt;
  }

  if (starts("me")) {
    if (is_one_of(at(2), "lrwy") && is_vowel(at(3))) return peel(Prefix::Me, {rest(2)});
    if (starts("mem")) {
      if (is_one_of(at(3), "bfv")) return peel(Prefix::Me, {rest(3)});
      if (at(3) == 'p' && is_vowel(at(4)))
        return peel(Prefix::Me, {rest(3)});  // memper-, mempunyai
      // mem- before a vowel swallowed a p (memukul) or belongs to an m-root (memakan).
      if (is_vowel(at(3)) || (at(3) == 'r' && is_vowel(at(4))))
        return peel(Prefix::Me, {restore('m', 3), restore('p', 3)});
      return std::nullopt;
    }
    if (starts("meng")) {
      if (is_one_of(at(4), "ghqk")) return peel(Prefix::Me, {rest(4)});
      if (is_vowel(at(4))) {
        // meng- swallowed a k (mengasihi) or stands before a vowel (mengajar); menge-
        // is the form before one-syllable roots (mengecat).
        std::vector<std::string> rests{rest(4), restore('k', 4)};
        if (at(4) == 'e') rests.push_back(rest(5));
        return peel(Prefix::Me, std::move(rests));
      }
      return std::nullopt;
    }
    if (starts("meny")) {
      // meny- swallowed an s (menyembah), or the root itself starts with ny (menyanyi).
      if (is_vowel(at(4))) return peel(Prefix::Me, {restore('s', 4), rest(2)});
      return std::nullopt;
    }
    if (starts("men")) {
      // men- before c d j z, before sy- loans (mensyukuri) and, in common usage, before
      // t (mentaati).
      if (is_one_of(at(3), "cdjszt")) return peel(Prefix::Me, {rest(3)});
      if (is_vowel(at(3)))
        return peel(Prefix::Me, {rest(2), restore('t', 3)});  // n-root, t swallowed
      return std::nullopt;
    }
    return std::nullopt;
  }

  if (starts("pe")) {
    if (is_one_of(at(2), "wy") && is_vowel(at(3))) return peel(Prefix::Pe, {rest(2)});
    if (starts("pelajar")) return peel(Prefix::Pe, {rest(3)});  // pel+ajar
    if (starts("per")) {
      if (is_vowel(at(3))) return peel(Prefix::Pe, {rest(3), rest(2)});
      if (is_consonant(at(3)) && at(3) != 'r') return peel(Prefix::Pe, {rest(3)});
      return std::nullopt;
    }
    if (starts("pem")) {
      if (is_one_of(at(3), "bfv")) return peel(Prefix::Pe, {rest(3)});
      if (is_vowel(at(3)) || (at(3) == 'r' && is_vowel(at(4))))
        return peel(Prefix::Pe, {restore('m', 3), restore('p', 3)});
      return std::nullopt;
    }
    if (starts("peng")) {
      if (is_consonant(at(4))) return peel(Prefix::Pe, {rest(4)});
      if (is_vowel(at(4))) {
        std::vector<std::string> rests{rest(4), restore('k', 4)};
        if (at(4) == 'e') rests.push_back(rest(5));
        return peel(Prefix::Pe, std::move(rests));
      }
      return std::nullopt;
    }
    if (starts("peny")) {
      if (is_vowel(at(4))) return peel(Prefix::Pe, {restore('s', 4), rest(2)});
      return std::nullopt;
    }
    if (starts("pen")) {
      if (is_one_of(at(3), "cdjszt")) return peel(Prefix::Pe, {rest(3)});
      if (is_vowel(at(3))) return peel(Prefix::Pe, {rest(2), restore('t', 3)});
      return std::nullopt;
    }
    if (at(2) == 'l' && is_vowel(at(3))) return peel(Prefix::Pe, {rest(2)});
    // pe- before other consonants keeps them: petani, pedagang, pekerja
    if (is_consonant(at(2)) && !is_one_of(at(2), "rwylmn")) return peel(Prefix::Pe, {rest(2)});
    return std::nullopt;
  }
  return std::nullopt;
}

// Prefix and derivational suffix pairs that do not form a word together (di-…-an,
// me-…-an, ke-…-kan, …); the pair is judged on the outermost prefix.
bool disallowed(Prefix outer, Suffix suffix) {
  switch (outer) {
    case Prefix::Be:
      return suffix == Suffix::I;
    case Prefix::Di:
      return suffix == Suffix::An;
    case Prefix::Ke:
      return suffix == Suffix::Kan;
    case Prefix::Me:
      return suffix == Suffix::An;
    case Prefix::Se:
      return suffix == Suffix::I || suffix == Suffix::Kan;
    case Prefix::Te:
      return suffix == Suffix::An;
    case Prefix::Pe:
    case Prefix::Ku:
      return false;
  }
  return false;
}

// ke-…-an and pe-…-an (also per-, pen-, …) are single affixes wrapped around the root
// (kebesaran, pengampunan, perjanjian), so a reading of one such prefix with -an counts
// one affix for the pair: kebesaran is ke-besar-an before ke-besaran. (ber-…-an is left
// out: read as a confix it makes beriman be-rim-an.)
bool confix(Prefix outer, Suffix suffix) {
  return suffix == Suffix::An && (outer == Prefix::Ke || outer == Prefix::Pe);
}

std::optional<std::string_view> cut(std::string_view word, std::string_view ending) {
  if (word.size() < ending.size() + kMinRoot || !word.ends_with(ending)) return std::nullopt;
  return word.substr(0, word.size() - ending.size());
}

std::optional<std::string_view> cut_any(std::string_view word,
                                        std::span<const std::string_view> endings) {
  for (const auto ending : endings) {
    if (auto kept = cut(word, ending)) return kept;
  }
  return std::nullopt;
}

constexpr std::array<std::string_view, 4> kParticles = {"lah", "kah", "tah", "pun"};
constexpr std::array<std::string_view, 3> kPossessives = {"nya", "ku", "mu"};

// One way of taking suffixes off: what is left, how many suffixes went, and which
// derivational suffix (it decides which prefixes may go with it).
struct Stage {
  std::string word;
  int suffixes = 0;
  Suffix derivational = Suffix::None;
};

// Particle, then possessive, then derivational suffix, each only when present. After
// -kan comes a second reading with -an, for roots ending in k (pemasukan: masuk-an).
// The word itself is the first stage.
std::vector<Stage> suffix_stages(std::string_view word) {
  std::vector<Stage> stages{{std::string(word), 0, Suffix::None}};
  std::string_view current = word;
  int removed = 0;
  if (auto kept = cut_any(current, kParticles)) {
    current = *kept;
    stages.push_back({std::string(current), ++removed, Suffix::None});
  }
  if (auto kept = cut_any(current, kPossessives)) {
    current = *kept;
    stages.push_back({std::string(current), ++removed, Suffix::None});
  }
  // -kan before -an, so that menjalankan reads jalan-kan first.
  if (auto kept = cut(current, "kan")) {
    stages.push_back({std::string(*kept), removed + 1, Suffix::Kan});
    stages.push_back({std::string(*kept) + "k", removed + 1, Suffix::An});
  } else if (auto kept_an = cut(current, "an")) {
    stages.push_back({std::string(*kept_an), removed + 1, Suffix::An});
  } else if (auto kept_i = cut(current, "i")) {
    stages.push_back({std::string(*kept_i), removed + 1, Suffix::I});
  }
  return stages;
}

// The reading with the fewest affixes; among equals a confix reading (kebajikan:
// ke-bajik-an before kebaji-kan), then the first found.
class Best {
 public:
  explicit Best(bool confix_possible) : confix_possible_(confix_possible) {}

  // True once nothing can beat the best: a single affix (no affix at all means the word
  // is a root, which is tested before any search), and a confix when one may still come.
  bool offer(std::string_view root, int affixes, bool confix = false) {
    if (!is_root(root)) return false;
    if (!root_ || affixes < affixes_ || (affixes == affixes_ && confix && !confix_)) {
      root_ = std::string(root);
      affixes_ = affixes;
      confix_ = confix;
    }
    return affixes_ <= 1 && (confix_ || !confix_possible_);
  }
  const std::optional<std::string>& root() const { return root_; }

 private:
  bool confix_possible_;
  std::optional<std::string> root_;
  int affixes_ = 0;
  bool confix_ = false;
};

// Walks the chains of up to three prefixes, level by level: `visit` sees every reading
// of a level before any of them is stripped further, with the number of prefixes taken
// off and the outermost one. The same prefix never comes off twice. Stops when `visit`
// returns true.
template <class Visit>
bool walk_prefixes(std::string_view word, int depth, unsigned used, std::optional<Prefix> outer,
                   const Visit& visit) {
  const auto peel = peel_prefix(word, depth == 0);
  if (!peel) return false;
  const unsigned bit = 1u << static_cast<unsigned>(peel->kind);
  if ((used & bit) != 0) return false;
  const Prefix outermost = outer.value_or(peel->kind);
  for (const auto& rest : peel->rests) {
    if (visit(rest, depth + 1, outermost)) return true;
  }
  if (depth + 1 < kMaxPrefixes) {
    for (const auto& rest : peel->rests) {
      if (walk_prefixes(rest, depth + 1, used | bit, outermost, visit)) return true;
    }
  }
  return false;
}

// be-…-lah, be-…-an, me-…-i, di-…-i, pe-…-i and ter-…-i are more often a confix than a
// root ending in those letters, so for them the prefixes come off first.
bool prefix_precedence(std::string_view word) {
  return (word.starts_with("be") && (word.ends_with("lah") || word.ends_with("an"))) ||
         ((word.starts_with("me") || word.starts_with("di") || word.starts_with("pe") ||
           word.starts_with("ter")) &&
          word.ends_with("i"));
}

std::optional<std::string> search(std::string_view word) {
  const auto stages = suffix_stages(word);
  Best best(std::any_of(stages.begin(), stages.end(),
                        [](const Stage& stage) { return stage.derivational == Suffix::An; }));

  // Suffixes alone: berikan is beri-kan before anything reads ber-ikan.
  for (std::size_t i = 1; i < stages.size(); ++i) {
    if (best.offer(stages[i].word, stages[i].suffixes)) return best.root();
  }

  if (prefix_precedence(word)) {
    const auto prefixes_then_suffixes = [&best](const std::string& rest, int prefixes,
                                                Prefix outer) {
      for (const auto& stage : suffix_stages(rest)) {
        if (disallowed(outer, stage.derivational)) continue;
        const bool pair = prefixes == 1 && confix(outer, stage.derivational);
        if (best.offer(stage.word, prefixes + stage.suffixes - (pair ? 1 : 0), pair)) return true;
      }
      return false;
    };
    if (walk_prefixes(word, 0, 0, std::nullopt, prefixes_then_suffixes)) return best.root();
  }

  // Suffixes first, the most stripped stage first (-kan before its -an reading); then
  // the suffixes go back one at a time and the prefixes are tried again.
  std::vector<const Stage*> order;
  for (auto stage = stages.rbegin(); stage != stages.rend(); ++stage) order.push_back(&*stage);
  if (stages.back().derivational == Suffix::An && stages.size() >= 2 &&
      stages[stages.size() - 2].derivational == Suffix::Kan) {
    std::swap(order[0], order[1]);
  }
  for (const Stage* stage : order) {
    const auto prefixes_only = [&best, stage](const std::string& rest, int prefixes, Prefix outer) {
      if (disallowed(outer, stage->derivational)) return false;
      const bool pair = prefixes == 1 && confix(outer, stage->derivational);
      return best.offer(rest, prefixes + stage->suffixes - (pair ? 1 : 0), pair);
    };
    if (walk_prefixes(stage->word, 0, 0, std::nullopt, prefixes_only)) return best.root();
  }
  return best.root();
}

const std::vector<std::string_view>& root_list() {
  static const std::vector<std::string_view> roots = [] {
    std::vector<std::string_view> out;
    out.reserve(generated::kIndonesianRootCount);
    std::string_view rest = generated::kIndonesianRootText;
    while (!rest.empty()) {
      const auto end = rest.find('\n');
      out.push_back(rest.substr(0, end));
      rest.remove_prefix(end + 1);
    }
    return out;
  }();
  return roots;
}

const std::unordered_set<std::string_view>& root_set() {
  static const std::unordered_set<std::string_view> roots(root_list().begin(), root_list().end());
  return roots;
}

}  // namespace

std::span<const std::string_view> indonesian_roots() {
  return root_list();
}

bool is_indonesian_root(std::string_view word) {
  return root_set().contains(word);
}

std::string stem_indonesian(std::string_view word) {
  const bool letters =
      std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  if (!letters || word.size() <= kMinRoot || is_indonesian_root(word)) return std::string(word);
  if (auto found = search(word)) return *found;
  return std::string(word);
}

}  // namespace lumara
