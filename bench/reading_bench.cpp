// Start-up of the core's store and the reading commands the window calls most, on the
// real data imported once into a scratch folder. Prints Google Benchmark figures.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <random>

#include "core/reading.h"
#include "core/sources.h"
#include "core/user_data.h"
#include "mushaf/mushaf_import.h"
#include "setup/tajweed_import.h"
#include "setup/text_import.h"
#include "setup/translation_import.h"

namespace fs = std::filesystem;
using namespace lumara;

namespace {

// One scratch store shared by every benchmark below: its folder, the paths derived from it, and
// the shared database state that the reading commands take. Only store() builds it.
struct Store {
  fs::path dir;
  AppPaths paths;
  std::shared_ptr<DbState> db;
};

// Prints the failing step's name and error detail, then ends the process with status 1, so a
// failed import stops the run before any figure is printed.
void check(const Result<void>& r, const char* what) {
  if (!r) {
    std::cerr << what << ": " << r.error().detail() << '\n';
    std::exit(1);
  }
}

// The real text, tajweed, Indonesian translation and mushaf layout, imported once.
Store& store() {
  // A function-local static built by the lambda on the first call only, so the import runs once
  // per process. This Store has no destructor, so main removes its folder itself.
  static Store s = [] {
    Store made;
    // A random number in the folder name makes it unlikely that two runs at once share a scratch
    // folder.
    made.dir =
        fs::temp_directory_path() / ("lumara-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(made.dir);
    made.paths = app_paths_from(fs::path(LUMARA_DATA_DIR).parent_path(), made.dir);
    auto conn = Connection::open(made.paths.db_path);
    if (!conn) std::exit(1);
    made.db = std::make_shared<DbState>(std::move(*conn));
    auto text = read_bundle_file(made.paths, bundle_source(kTextSource));
    auto tajweed = read_bundle_file(made.paths, bundle_source(kTajweedSource));
    auto mushaf = read_bundle_file(made.paths, bundle_source(kMushafSource));
    auto simple = read_bundle_file(made.paths, simple_text_source());
    // Any bundle that cannot be read ends the run with status 1 and no message.
    if (!text || !tajweed || !mushaf || !simple) std::exit(1);
    check(import_text(*made.db, {text->bytes, text->sha256}, {simple->bytes, simple->sha256}),
          "text");
    check(import_tajweed(*made.db, tajweed->bytes, tajweed->sha256), "tajweed");
    // Imports only the "id" translation; the two-argument progress callback ignores what it is
    // given.
    check(import_translation(*made.db, made.paths, "id", [](auto, auto) {}), "translation");
    auto unpacked = unpack_mushaf(mushaf->bytes);
    if (!unpacked) std::exit(1);
    check(store_mushaf(*made.db, made.paths, *unpacked, mushaf->sha256), "mushaf");
    // 500 stars spread over the first surahs.
    for (std::uint16_t surah = 2; surah <= 4; ++surah) {
      // The cap of 200 per surah and 500 in all gives surah 2 ayat 1–200 (200 stars), surah 3 ayat
      // 1–200 (400), and surah 4 ayat 1–100, where (4−2)·200+100 = 500. Each pair is toggled once
      // on the fresh store.
      for (std::uint16_t ayah = 1; ayah <= 200 && (surah - 2) * 200 + ayah <= 500; ++ayah) {
        if (!toggle_star(*made.db, surah, ayah)) std::exit(1);
      }
    }
    return made;
  }();
  return s;
}

void BM_OpenMigratedStore(benchmark::State& state) {
  const auto path = store().dir / "startup.db";
  { auto first = Connection::open(path); }
  for (auto _ : state) {
    auto conn = Connection::open(path);
    benchmark::DoNotOptimize(conn);
  }
}
// With 7 repetitions and aggregates only, Google Benchmark prints the mean, median and spread
// across the repetitions rather than each run.
BENCHMARK(BM_OpenMigratedStore)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void BM_OpenNewStore(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    // A new file name for each iteration, so every timed open starts from no file at all.
    const auto path = store().dir / ("new-" + std::to_string(n++) + ".db");
    auto conn = Connection::open(path);
    benchmark::DoNotOptimize(conn);
    state.PauseTiming();
    // Replacing the held connection with an error releases the connection while timing is paused,
    // before its files are removed.
    conn = fail(CoreError::invalid("closed"));
    fs::remove(path);
    // Also removes the write-ahead log and shared-memory files SQLite can leave beside the
    // database, so the scratch folder does not fill up.
    fs::remove(path.string() + "-wal");
    fs::remove(path.string() + "-shm");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenNewStore)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void BM_AyatSurah2WithTajweed(benchmark::State& state) {
  auto& s = store();
  for (auto _ : state) {
    auto wire = ayat(*s.db, 2, 1, 286, true);  // the JSON text the window receives
    benchmark::DoNotOptimize(wire);
  }
}
BENCHMARK(BM_AyatSurah2WithTajweed)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void BM_AyatSurah2Plain(benchmark::State& state) {
  auto& s = store();
  for (auto _ : state) {
    // The same range as the tajweed benchmark without tajweed, so the gap between the two figures
    // is the cost of the tajweed.
    auto wire = ayat(*s.db, 2, 1, 286, false);
    benchmark::DoNotOptimize(wire);
  }
}
BENCHMARK(BM_AyatSurah2Plain)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void BM_Starred500(benchmark::State& state) {
  auto& s = store();
  for (auto _ : state) {
    auto wire = starred(*s.db);
    benchmark::DoNotOptimize(wire);
  }
}
BENCHMARK(BM_Starred500)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_MushafPage3(benchmark::State& state) {
  auto& s = store();
  for (auto _ : state) {
    // The page is serialised to a string inside the loop, so the figure includes the dump the
    // window's wire needs, not only the query.
    auto lines = mushaf_page(*s.db, 3);
    std::string wire = lines->dump();
    benchmark::DoNotOptimize(wire);
  }
}
BENCHMARK(BM_MushafPage3)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  store();  // import before timing anything
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing at exit. store() here returns the
  // instance that was already built.
  fs::remove_all(store().dir, ignored);
  return 0;
}
