#!/usr/bin/env bash
# Installs what the build, the app and the tests need on a fresh Debian 12 machine:
# the Debian packages (only when one is missing) and the npm packages of the window
# and of the end-to-end tests.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config xxd git
  libwebkit2gtk-4.1-dev webkit2gtk-driver xvfb xauth
  libsqlite3-dev libcurl4-openssl-dev nlohmann-json3-dev libzip-dev libstemmer-dev
  libicu-dev libssl-dev libmpg123-dev libsdl2-dev hunspell-id libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  espeak-ng lame sox libsox-fmt-mp3 imagemagick nodejs npm
  librsvg2-bin desktop-file-utils appstream lintian strace clang-format
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node and npm may come from elsewhere than Debian (the machine image ships them).
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
fi
missing=($(printf '%s\n' "${missing[@]}" | grep -v '^$' || true))
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

(cd window && npm ci --no-audit --no-fund)
if [ -f tests/e2e/package.json ]; then
  (cd tests/e2e && npm ci --no-audit --no-fund)
fi
