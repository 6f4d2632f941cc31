// The search on the real text and all eight translations, imported once into a scratch
// folder: the time per query (median over 50 real queries per language, and over the
// Arabic search), the worst case (12 words that all need a spelling suggestion), and
// the ratio to one bare FTS5 MATCH of the same words through the sqlite3 API.
// Prints Google Benchmark figures; the counters are milliseconds per query.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "core/sources.h"
#include "core/translation_sources.h"
#include "search/arabic_search.h"
#include "search/fts_query.h"
#include "search/search.h"
#include "setup/text_import.h"
#include "setup/translation_import.h"
#include "text/search_forms.h"
#include "text/stem.h"

namespace fs = std::filesystem;
using namespace lumara;

namespace {

using Clock = std::chrono::steady_clock;

// The scratch store for all searches. The destructor drops this holder's database state before
// deleting the folder, so the files are removed after the connection it holds. As a static object,
// it is destroyed on a normal return from main and also by std::exit called after it was built.
struct Store {
  fs::path dir;
  std::shared_ptr<DbState> db;
  ~Store() {
    db.reset();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

// Names the failing step and its error detail, then ends the process with status 1. The import of
// each locale passes that locale as the name.
void check(const Result<void>& r, std::string_view what) {
  if (!r) {
    std::cerr << what << ": " << r.error().detail() << '\n';
    std::exit(1);
  }
}

Store& store() {
  // Built once, on the first call. main times that first call as the import figure.
  static Store s = [] {
    Store made;
    made.dir = fs::temp_directory_path() /
               ("lumara-search-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(made.dir);
    const AppPaths paths = app_paths_from(fs::path(LUMARA_DATA_DIR).parent_path(), made.dir);
    auto conn = Connection::open(paths.db_path);
    if (!conn) std::exit(1);
    made.db = std::make_shared<DbState>(std::move(*conn));
    auto text = read_bundle_file(paths, bundle_source(kTextSource));
    auto simple = read_bundle_file(paths, simple_text_source());
    if (!text || !simple) std::exit(1);
    check(import_text(*made.db, {text->bytes, text->sha256}, {simple->bytes, simple->sha256}),
          "text");
    // Imports every listed translation under its locale with an empty progress callback. The first
    // one that fails names its locale and ends the run.
    for (const auto& source : translation_sources()) {
      check(import_translation(*made.db, paths, source.locale, {}), source.locale);
    }
    return made;
  }();
  return s;
}

// Writes the 'locale' row of settings. INSERT OR REPLACE lets each benchmark overwrite the
// previous one's choice. The benchmarks pick the language this way before searching, and any
// failure to prepare, bind or run ends the process without a message.
void set_locale(std::string_view locale) {
  auto conn = store().db->lock();
  auto stmt =
      (*conn)->prepare("INSERT OR REPLACE INTO settings (key, value) VALUES ('locale', ?1)");
  if (!stmt || !stmt->bind_all(locale) || !stmt->run()) std::exit(1);
}

struct QuerySet {
  const char* locale;  // "ar" stands for the Arabic search (locale "en" for its translation)
  std::vector<std::string> queries;
};

// A function-local static, so the query lists are built once. main registers pointers into it, and
// those pointers stay valid for the whole run.
const std::vector<QuerySet>& query_sets() {
  // clang-format off
  static const std::vector<QuerySet> sets = {
      {"en",
       {"mercy", "patience", "prayer", "paradise", "hellfire", "forgiveness", "charity", "fasting",
        "pilgrimage", "day of judgement", "day of resurrection", "straight path",
        "lord of the worlds", "Moses", "Pharaoh", "Abraham", "Noah", "Jesus son of Mary", "Mary",
        "Joseph", "Solomon", "David", "Jonah", "the cow", "the elephant", "camel", "orphans",
        "parents", "marriage", "divorce", "inheritance", "usury", "wine and gambling", "truth",
        "light", "darkness", "guidance", "disbelievers", "hypocrites", "angels", "jinn", "Satan",
        "heavens and earth", "rain", "gardens beneath which rivers flow", "trust in Allah",
        "remember Allah", "give thanks", "repent", "seek help through patience and prayer"}},
      {"id",
       {"rahmat", "sabar", "salat", "sholat", "surga", "neraka", "ampunan", "sedekah", "puasa",
        "haji", "hari kiamat", "jalan yang lurus", "tuhan seluruh alam", "musa", "firaun",
        "ibrahim", "nuh", "isa putra maryam", "maryam", "yusuf", "sulaiman", "daud", "yunus",
        "sapi betina", "gajah", "unta", "anak yatim", "orang tua", "menikah", "talak", "warisan",
        "riba", "khamar dan judi", "kebenaran", "cahaya", "kegelapan", "petunjuk", "orang kafir",
        "orang munafik", "malaikat", "jin", "setan", "langit dan bumi", "hujan",
        "surga yang mengalir di bawahnya sungai", "bertawakal kepada allah", "ingatlah allah",
        "bersyukur", "bertobat", "mohonlah pertolongan dengan sabar dan salat"}},
      {"ms",
       {"rahmat", "sabar", "sembahyang", "syurga", "neraka", "keampunan", "sedekah", "puasa",
        "haji", "hari kiamat", "jalan yang lurus", "sekalian alam", "musa", "firaun", "ibrahim",
        "nuh", "isa ibni maryam", "maryam", "yusuf", "sulaiman", "daud", "yunus", "lembu betina",
        "gajah", "unta", "anak yatim", "ibu bapa", "berkahwin", "talak", "pusaka", "riba",
        "arak dan judi", "kebenaran", "cahaya", "gelap-gelita", "petunjuk", "orang kafir",
        "orang munafik", "malaikat", "jin", "syaitan", "langit dan bumi", "hujan",
        "syurga yang mengalir sungai", "bertawakal kepada allah", "ingatlah allah", "bersyukur",
        "bertaubat", "mintalah pertolongan dengan sabar", "rezeki"}},
      {"tr",
       {"rahmet", "sabır", "namaz", "cennet", "cehennem", "bağışlama", "sadaka", "oruç", "hac",
        "kıyamet günü", "dosdoğru yol", "alemlerin rabbi", "musa", "firavun", "ibrahim", "nuh",
        "meryem oğlu isa", "meryem", "yusuf", "süleyman", "davud", "yunus", "inek", "fil", "deve",
        "yetim", "anne baba", "evlilik", "boşama", "miras", "faiz", "içki ve kumar", "hak", "nur",
        "karanlık", "hidayet", "kâfirler", "münafıklar", "melekler", "cin", "şeytan",
        "gökler ve yer", "yağmur", "altından ırmaklar akan cennetler", "allah'a tevekkül",
        "allah'ı anın", "şükür", "tövbe", "sabır ve namazla yardım isteyin", "rızık"}},
      {"fr",
       {"miséricorde", "patience", "prière", "paradis", "enfer", "pardon", "aumône", "jeûne",
        "pèlerinage", "jour du jugement", "jour de la résurrection", "droit chemin",
        "seigneur de l'univers", "moïse", "pharaon", "abraham", "noé", "jésus fils de marie",
        "marie", "joseph", "salomon", "david", "jonas", "la vache", "l'éléphant", "chameau",
        "orphelins", "parents", "mariage", "divorce", "héritage", "usure", "vin et jeux de hasard",
        "vérité", "lumière", "ténèbres", "guidée", "mécréants", "hypocrites", "anges", "djinns",
        "satan", "cieux et terre", "pluie", "jardins sous lesquels coulent les ruisseaux",
        "confiance en allah", "invoquez allah", "reconnaissants", "repentir",
        "recours à la patience et à la prière"}},
      {"bn",
       {"আল্লাহ", "রহমত", "ধৈর্য", "নামায", "জান্নাত", "জাহান্নাম", "ক্ষমা", "দান", "রোযা", "হজ্জ",
        "কেয়ামত", "সরল পথ", "পালনকর্তা", "মূসা", "ফেরাউন", "ইব্রাহীম", "নূহ", "ঈসা", "মারইয়াম",
        "ইউসুফ", "সুলায়মান", "দাউদ", "ইউনুস", "গাভী", "হস্তী", "উট", "এতীম", "পিতা-মাতা", "বিবাহ",
        "তালাক", "সুদ", "মদ", "জুয়া", "সত্য", "আলো", "অন্ধকার", "হেদায়েত", "কাফের", "মুনাফেক",
        "ফেরেশতা", "জ্বিন", "শয়তান", "আকাশ", "পৃথিবী", "বৃষ্টি", "উদ্যান", "নদী", "ভরসা", "কৃতজ্ঞ",
        "তওবা"}},
      {"ru",
       {"милость", "терпение", "намаз", "рай", "ад", "прощение", "милостыня", "пост", "хадж",
        "день воскресения", "прямой путь", "господь миров", "муса", "фараон", "ибрахим", "нух",
        "иса сын марьям", "марьям", "юсуф", "сулейман", "давуд", "юнус", "корова", "слон",
        "верблюд", "сироты", "родители", "брак", "развод", "наследство", "лихоимство",
        "вино и азартные игры", "истина", "свет", "мрак", "руководство", "неверующие", "лицемеры",
        "ангелы", "джинны", "сатана", "небеса и земля", "дождь", "сады, в которых текут реки",
        "уповайте на аллаха", "поминайте аллаха", "благодарность", "покаяние", "терпение и намаз",
        "удел"}},
      {"zh-Hans",
       {"安拉", "真主", "仁慈", "忍耐", "拜功", "乐园", "火狱", "饶恕", "施舍", "斋戒", "朝觐", "复活日", "正路", "众世界的主",
        "穆萨", "法老", "易卜拉欣", "努哈", "尔撒", "麦尔彦", "优素福", "苏莱曼", "达五德", "优努斯", "黄牛", "象", "骆驼", "孤儿",
        "父母", "结婚", "休妻", "遗产", "利息", "饮酒", "赌博", "真理", "光明", "黑暗", "引导", "不信道者", "伪信者", "天使", "精灵",
        "恶魔", "天地", "雨", "下临诸河的乐园", "信赖", "感谢", "悔过"}},
      {"ar",
       {"الرحمن", "الرحيم", "الصبر", "الصلوة", "الجنة", "النار", "المغفرة", "الصدقت", "الصيام",
        "الحج", "يوم القيمة", "الصرط المستقيم", "رب العلمين", "موسى", "فرعون", "ابرهيم", "نوح",
        "عيسى ابن مريم", "مريم", "يوسف", "سليمن", "داود", "يونس", "البقرة", "الفيل", "الابل",
        "اليتمى", "الولدين", "النكاح", "الطلق", "الربوا", "الخمر", "الحق", "النور", "الظلمت",
        "الهدى", "الكفرين", "المنفقين", "الملئكة", "الجن", "الشيطن", "السموت والارض", "مطرا",
        "جنت تجري من تحتها الانهر", "توكل على الله", "اذكروا الله", "الشكر", "التوبة",
        "قل هو الله احد", "بِسْمِ ٱللَّهِ"}},
      // The Arabic search again, typed as readers write: everyday spelling, hamza and
      // alef maksura as they come, phrases across the Uthmani's joined words.
      {"ar-everyday",
       {"الزكاة", "الصلاة", "الحياة الدنيا", "الملائكة", "القرآن", "سليمان", "إسماعيل",
        "اسماعيل", "السلام عليكم", "الظالمين", "الرحمان", "داوود", "إبراهيم", "الكتاب",
        "السماوات والأرض", "يا أيها الذين آمنوا", "يا أيها الناس", "يا بني إسرائيل",
        "لا ريب فيه", "إن الله على كل شيء قدير", "موسى", "عيسى", "هارون", "إسحاق", "يعقوب",
        "الشيطان", "الصراط المستقيم", "رب العالمين", "يوم القيامة", "الآخرة", "المؤمنين",
        "الكافرين", "المنافقين", "اليتامى", "الصدقات", "الربا", "الطلاق", "الإنسان", "الجنة",
        "جنات تجري من تحتها الأنهار", "الصابرين", "الغفور الرحيم", "العزيز الحكيم",
        "هؤلاء", "أولئك", "ذلك", "هذا", "لكن", "السماء", "الحمد لله"}},
  };
  // clang-format on
  return sets;
}

// Twelve words, none of which matches any row as typed or by its stem, so each one
// scans the vocabulary and looks up its candidates.
const std::string kWorstQuery =
    "mercyfull paradyse punishmant righteus belivers guidence messanger heavan anjels "
    "scriptre prophett wisdon";

double milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Unlike a plain middle pick, an even count averages the two middle values: {1, 2, 3, 4} gives
// 2.5. An empty list gives 0.
double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

// The same words as one plain FTS5 query (each a prefix term, any of them), or for the
// Arabic search a plain LIKE scan of the one Uthmani form (what the Arabic search did
// before it read three forms through an index), stepped to the end with the bare
// sqlite3 API.
double bare_match(sqlite3* db, const std::string& query, std::string_view locale) {
  // Both "ar" and "ar-everyday" take the Arabic path. For them the translation lookup uses "en",
  // though only the non-Arabic branch binds its key.
  const bool arabic = locale.starts_with("ar");
  const TranslationSource* source = translation_for_locale(arabic ? "en" : locale);
  std::string expression;
  const char* sql = nullptr;
  if (arabic) {
    // Percent signs on both sides make LIKE a substring test of the query's search form against
    // the norm column, which scans every ayah.
    expression = "%" + query_search_form(query) + "%";
    sql = "SELECT rowid FROM ayat WHERE norm LIKE ?1";
  } else {
    // Each token becomes a prefix term, and the terms are joined with OR. "day of judgement" gives
    // three terms, fts_string(day)*, fts_string(of)* and fts_string(judgement)*, and any one of
    // them is enough to match.
    for (const auto& word : tokenise(query)) {
      if (!expression.empty()) expression += " OR ";
      expression += fts_string(word) + "*";
    }
    // The key condition keeps the MATCH to the rows of the one translation chosen for the locale.
    sql = "SELECT rowid FROM translations_fts WHERE translations_fts MATCH ?1 AND key = ?2";
  }
  // The clock starts before preparing, so the bare figure covers preparing, binding and stepping
  // every row.
  const auto start = Clock::now();
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  sqlite3_bind_text(stmt, 1, expression.c_str(), -1, SQLITE_TRANSIENT);
  // The key is bound by its data pointer and explicit size, so it need not end in a terminating
  // zero.
  if (!arabic)
    sqlite3_bind_text(stmt, 2, source->key.data(), static_cast<int>(source->key.size()),
                      SQLITE_TRANSIENT);
  // Summing the rowids gives DoNotOptimize a value that depends on every row stepped, so the full
  // scan cannot be skipped.
  std::int64_t sum = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) sum += sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  benchmark::DoNotOptimize(sum);
  return milliseconds(Clock::now() - start);
}

struct Timed {
  double ms;
  std::size_t corrections;
};

Timed timed_search(const std::string& query) {
  // The lock is taken before the clock starts, so any wait for the connection is not counted. Only
  // search_text is timed.
  auto conn = store().db->lock();
  const auto start = Clock::now();
  auto result = search_text(**conn, query);
  const double ms = milliseconds(Clock::now() - start);
  if (!result) {
    std::cerr << "search failed: " << result.error().detail() << '\n';
    std::exit(1);
  }
  benchmark::DoNotOptimize(result->hits.data());
  // Returns the number of spelling corrections along with the time. The worst-case benchmark
  // reports that count.
  return {ms, result->corrections.size()};
}

void report(benchmark::State& state, const std::vector<double>& searches,
            const std::vector<double>& bare) {
  const double search_median = median(searches);
  const double bare_median = median(bare);
  state.counters["median_ms"] = search_median;
  // The 90th percentile is taken as index size·9/10 of the sorted times: 50 searches give index
  // 45, the 46th smallest.
  state.counters["p90_ms"] = [&] {
    auto sorted = searches;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0.0 : sorted[sorted.size() * 9 / 10];
  }();
  state.counters["max_ms"] =
      searches.empty() ? 0.0 : *std::max_element(searches.begin(), searches.end());
  state.counters["bare_median_ms"] = bare_median;
  // The ratio is left at 0 when the bare median is 0, so no division by zero takes place.
  state.counters["ratio"] = bare_median > 0 ? search_median / bare_median : 0.0;
}

// The slowest queries of a set by their median time, to show where the time goes.
void print_slowest(const QuerySet& set, const std::vector<std::vector<double>>& per_query) {
  // Pairs each query's median with its index. Sorting through reverse iterators puts them in
  // descending order, so the slowest come first, and among equal medians the higher index comes
  // first.
  std::vector<std::pair<double, std::size_t>> medians;
  for (std::size_t i = 0; i < per_query.size(); ++i) medians.emplace_back(median(per_query[i]), i);
  std::sort(medians.rbegin(), medians.rend());
  std::cout << "slowest " << set.locale << ":";
  for (std::size_t i = 0; i < 5 && i < medians.size(); ++i) {
    std::cout << " \"" << set.queries[medians[i].second] << "\" " << medians[i].first << " ms;";
  }
  std::cout << std::endl;
}

void BM_QuerySet(benchmark::State& state, const QuerySet* set) {
  // Arabic sets search with locale "en", as QuerySet's comment says. Every other set uses its own
  // locale.
  set_locale(std::string_view(set->locale).starts_with("ar") ? "en" : set->locale);
  std::vector<double> searches;
  std::vector<double> bare;
  std::vector<std::vector<double>> per_query(set->queries.size());
  // Each iteration runs every query of the set once. The manual iteration time is the mean per
  // query in seconds, so the reported time is per query. searches keeps every single time across
  // all iterations, for the median, 90th percentile and maximum.
  for (auto _ : state) {
    double total = 0.0;
    for (std::size_t i = 0; i < set->queries.size(); ++i) {
      const double ms = timed_search(set->queries[i]).ms;
      searches.push_back(ms);
      per_query[i].push_back(ms);
      total += ms;
    }
    state.SetIterationTime(total / 1000.0 / static_cast<double>(set->queries.size()));
  }
  // Setting SEARCH_BENCH_SLOWEST to any value prints the set's five slowest queries.
  if (std::getenv("SEARCH_BENCH_SLOWEST") != nullptr) print_slowest(*set, per_query);
  {
    // The bare queries run three rounds after the timed loop, under one lock. They never enter the
    // manual time, only the bare counters.
    auto conn = store().db->lock();
    for (int round = 0; round < 3; ++round) {
      for (const auto& query : set->queries)
        bare.push_back(bare_match((*conn)->raw(), query, set->locale));
    }
  }
  report(state, searches, bare);
}

// Like the query sets, but with the one twelve-word query. corrections keeps the count from the
// last iteration.
void BM_WorstCase(benchmark::State& state) {
  set_locale("en");
  std::vector<double> searches;
  std::vector<double> bare;
  std::size_t corrections = 0;
  for (auto _ : state) {
    const Timed timed = timed_search(kWorstQuery);
    searches.push_back(timed.ms);
    corrections = timed.corrections;
    state.SetIterationTime(timed.ms / 1000.0);
  }
  {
    auto conn = store().db->lock();
    // Ten bare rounds stand against the one query, where a query set gets three rounds over many
    // queries.
    for (int round = 0; round < 10; ++round)
      bare.push_back(bare_match((*conn)->raw(), kWorstQuery, "en"));
  }
  report(state, searches, bare);
  state.counters["corrections"] = static_cast<double>(corrections);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Any argument Google Benchmark did not recognise ends the run with status 1, before the import.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const auto start = Clock::now();
  // The first call to store() does the whole import, so this span is the import time, printed in
  // seconds.
  store();
  std::cout << "store: text and 8 translations imported in "
            << milliseconds(Clock::now() - start) / 1000.0 << " s\n";
  // The first suggestion of a process reads the index's whole vocabulary.
  set_locale("en");
  // Since C++17 the operands of a chain of << are evaluated left to right, so the first
  // timed_search printed is the cold one and the second reuses what it read.
  std::cout << "first search needing a suggestion (reads the vocabulary): "
            << timed_search("mercyful").ms << " ms; the same again: " << timed_search("mercyful").ms
            << " ms\n";

  {
    auto conn = store().db->lock();
    // The worst query is run once outside any benchmark, only to print each correction as
    // from->to.
    auto worst = search_text(**conn, kWorstQuery);
    if (!worst) std::exit(1);
    std::cout << "worst case: " << worst->corrections.size() << " corrections:";
    for (const auto& c : worst->corrections) std::cout << ' ' << c.from << "->" << c.to;
    std::cout << '\n';
  }

  for (const auto& set : query_sets()) {
    // One benchmark per set, named search/ plus its locale. UseManualTime makes the reported time
    // the one given by SetIterationTime, and MinTime(1.0) keeps iterating until at least a second
    // of that time has built up.
    benchmark::RegisterBenchmark(("search/" + std::string(set.locale)).c_str(), BM_QuerySet, &set)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
  }
  // Registered after the sets, so the worst case runs last.
  benchmark::RegisterBenchmark("search/worst_12_suggestions", BM_WorstCase)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(1.0);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
