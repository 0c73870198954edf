#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the benchmarks need.
# Idempotent: packages already present are skipped, and the package lists are
# refreshed only when something is missing.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build ccache pkg-config
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev valgrind
  # libraries
  zlib1g-dev nlohmann-json3-dev libcjson-dev libusb-1.0-0-dev
  libopencv-dev libjpeg62-turbo-dev libpng-dev libtiff-dev libgif-dev
  libsane-dev libssl-dev
  # outside peers of the image-operation benchmark
  unpaper libleptonica-dev
  # outside programs that judge results in the tests
  sane-utils imagemagick libtiff-tools poppler-utils qpdf jq openssl file
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}" >&2
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
