#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the window's type check, lint
# (the rules of hooks, no import cycle) and unit tests, the C++ formatting and layering, the C++ tests
# (warnings as errors), the Debian package's checks, the C++ unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the end-to-end tests in the
# real window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

echo "== window: typecheck, lint and unit tests"
(cd window && npm run typecheck && npm run lint && npm test)

echo "== C++ formatting (.clang-format) and layering (src/ folders include only those below)"
git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
scripts/check_layers.sh

echo "== build (warnings as errors)"
BUILD_DIR=build scripts/build.sh -DLUMARA_WERROR=ON

echo "== C++ tests"
ctest --test-dir build --output-on-failure -j2

echo "== package: the .deb, its desktop files, the unpacked program, lintian"
scripts/package_check.sh build

echo "== C++ unit tests under ASan + UBSan"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DLUMARA_WERROR=ON -DLUMARA_SANITIZE=ON \
  -DLUMARA_WINDOW=OFF
cmake --build build-asan -j"$(nproc)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
  ctest --test-dir build-asan --output-on-failure -j2 -L unit

echo "== end-to-end tests in the real window"
scripts/e2e.sh build/src/shell/lumara
