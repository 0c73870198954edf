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
  # the installed desktop entry
  desktop-file-utils
  # windows: Qt 5 settings interface and main program, FLTK fallback dialogs,
  # a font with Chinese glyphs, a virtual display for the window tests
  qtbase5-dev qttools5-dev-tools qttranslations5-l10n libqt5svg5-dev adwaita-icon-theme
  libfltk1.3-dev fonts-wqy-microhei xvfb xauth x11-utils
  # the main program's window tests on a virtual display: find, close, key
  xdotool libx11-dev
  # image formats, image processing and OCR
  libturbojpeg0-dev libfreetype-dev libzip-dev libtinyxml2-dev libxml2-utils
  libmupdf-dev libjbig2dec0-dev libopenjp2-7-dev libharfbuzz-dev libgumbo-dev libmujs-dev
  libtesseract-dev tesseract-ocr tesseract-ocr-eng tesseract-ocr-chi-sim tesseract-ocr-osd
  # outside programs that judge the image file formats library's files
  pngcheck netpbm jpeginfo libimage-exiftool-perl libjpeg-turbo-progs giflib-tools mupdf-tools img2pdf
  # watermark text of the image processing library: fonts found through
  # fontconfig (the Chinese default face is fonts-wqy-microhei above; the
  # tests draw Latin text in DejaVu Sans)
  libfontconfig-dev fonts-dejavu-core
  # outside readers that judge the OCR kit layer's RTF and XLS documents
  unrtf catdoc python3-xlrd
  # OFD files: a comma locale for the locale-independence of written numbers
  locales-all
  # update library and its local test server
  libcurl4-openssl-dev python3 python3-venv
  # the outside OFD reader of the tests (ofd.js, from the npm registry) runs under node
  nodejs
)
# Some builds of nodejs bring npm along (and conflict with Debian's package).
command -v npm >/dev/null 2>&1 || packages+=(npm)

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
  # Several builds may install at once: wait for the package lock.
  $SUDO apt-get -o DPkg::Lock::Timeout=900 update -qq
  $SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
