#!/usr/bin/env bash
# Builds the .deb from a built tree and checks it as a user's system meets it: the
# desktop entry and the AppStream metadata validate; the package unpacked into a
# temporary root runs --setup and --search on its own share/ folder with a fresh data
# home and no LUMARA_RESOURCES, and neither the program nor its module holds a path of
# this tree or of the data folder it was built from; lintian reports no errors.
#   scripts/package_check.sh [BUILD_DIR]     (default: build, already configured)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd -P)
build_dir=$(cd "${1:-build}" && pwd -P)
data_dir=$(sed -n 's/^LUMARA_DATA_DIR:PATH=//p' "$build_dir/CMakeCache.txt")
data_dir=$(realpath "$data_dir")
app_id=$(sed -n 's/.*kBundleId = "\([^"]*\)".*/\1/p' src/core/paths.h)

fail() {
  echo "package check: $*" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "-- building the package"
rm -rf "$build_dir/package"
if ! (cd "$build_dir" && cpack -G DEB) >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack failed"
fi
deb=$(find "$build_dir/package" -maxdepth 1 -name '*.deb' -print -quit)
[ -n "$deb" ] || fail "no .deb in $build_dir/package"
echo "$(basename "$deb"): $(du -h "$deb" | cut -f1), installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"
dpkg-deb -f "$deb" Package Version Architecture Section Depends

root="$work/root"
dpkg-deb -x "$deb" "$root"
program="$root/usr/bin/lumara"
[ -x "$program" ] || fail "no usr/bin/lumara in the package"
for file in "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml" \
  "usr/share/icons/hicolor/scalable/apps/$app_id.svg" "usr/share/icons/hicolor/48x48/apps/$app_id.png" \
  "usr/share/icons/hicolor/256x256/apps/$app_id.png" usr/share/man/man1/lumara.1.gz \
  usr/share/doc/lumara/copyright usr/share/doc/lumara/changelog.gz \
  usr/share/lumara/data/bundle/tanzil-uthmani.txt usr/lib/lumara/web-extensions \
  usr/lib/lumara/lumara-window; do
  [ -e "$root/$file" ] || fail "missing in the package: $file"
done

echo "-- desktop entry and AppStream metadata"
desktop-file-validate "$root/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$app_id.metainfo.xml"

echo "-- one version in the package, the program and the release notes"
version=$(dpkg-deb -f "$deb" Version)
[ "$("$program" --version)" = "Lumara $version" ] || fail "--version says '$("$program" --version)', package $version"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "the AppStream releases do not start at $version (window/src/views/about/releases.ts)"
"$program" --help | grep -q -- "--search QUERY" || fail "--help does not list the modes"

echo "-- no path of the build machine in the program"
for file in "$program" "$root"/usr/lib/lumara/lumara-window "$root"/usr/lib/lumara/web-extensions/*; do
  for path in "$repo" "$build_dir" "$data_dir"; do
    if grep -aqF "$path" "$file"; then
      fail "$(basename "$file") contains $path"
    fi
  done
done

echo "-- the unpacked program imports and searches with its own data"
run() {
  (cd "$work" && env -u LUMARA_RESOURCES -u DISPLAY -u WAYLAND_DISPLAY -u QURAN_DEBUG \
    XDG_DATA_HOME="$work/xdg" "$@")
}
run "$program" --setup >"$work/setup.out" 2>"$work/setup.err" || {
  cat "$work/setup.err" >&2
  fail "--setup failed"
}
tail -n 1 "$work/setup.out" | grep -q '"step":"done"' || fail "--setup did not finish: $(tail -n 1 "$work/setup.out")"
[ -s "$work/xdg/$app_id/quran.db" ] || fail "--setup wrote no database in the fresh data home"
# The search runs the setup's up-to-date check, which reads every shipped file; the
# trace shows where they were read from.
run strace -f -qq -e trace=%file -o "$work/trace" "$program" --search "rahmat" >"$work/search.json" 2>"$work/search.err" || {
  cat "$work/search.err" >&2
  fail "--search failed"
}
node -e '
  const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  if (!Array.isArray(r.hits) || r.hits.length === 0) { console.error("no hits"); process.exit(1); }
' "$work/search.json" || fail "--search gave no result"
grep -qF "\"$root/usr/share/lumara/data/bundle/tanzil-uthmani.txt\"" "$work/trace" ||
  fail "the program did not read the text from its own share/ folder"
for path in "$repo" "$data_dir"; do
  if grep -F "$path" "$work/trace" | grep -vF "$work" >"$work/outside"; then
    head -n 5 "$work/outside" >&2
    fail "the program looked into $path"
  fi
done

echo "-- the program hands the window to the installed window program"
# Without a display the window program itself starts and says so; a missing or
# misplaced lumara-window would be reported by lumara instead.
if run "$program" >"$work/window.out" 2>"$work/window.err"; then
  fail "the window started without a display"
fi
grep -q "cannot open the display" "$work/window.err" ||
  fail "lumara did not start its window program: $(cat "$work/window.err")"

echo "-- lintian"
lintian --fail-on error --display-info "$deb" | tee "$work/lintian.log" || fail "lintian found errors"
echo "package check passed: $deb"
