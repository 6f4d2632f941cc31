#!/usr/bin/env bash
# Builds the program and its Debian package, build/package/lumara_<version>_<arch>.deb.
# With --install it then installs the package (apt-get resolves its dependencies).
# Extra arguments after the optional --install go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
install=false
if [ "${1:-}" = "--install" ]; then
  install=true
  shift
fi
build_dir="${BUILD_DIR:-build}"

scripts/deps.sh
BUILD_DIR="$build_dir" scripts/build.sh "$@"
rm -rf "$build_dir/package"
(cd "$build_dir" && cpack -G DEB)
deb=$(find "$build_dir/package" -maxdepth 1 -name '*.deb' -print -quit)
[ -n "$deb" ] || { echo "no package was written to $build_dir/package" >&2; exit 1; }
deb=$(realpath "$deb")
echo "package: $deb"

if $install; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "$deb"
fi
