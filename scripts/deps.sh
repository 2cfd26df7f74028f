#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Only missing packages are installed; apt-get runs non-interactively,
# through sudo when we are not root.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-charts-dev libqt6opengl6-dev qt6-multimedia-dev qt6-5compat-dev
  libqt6sql6-sqlite libqt6sql6-psql libqt6svg6 qt6-translations-l10n
  libxlsxwriter-dev libfreexl-dev libzip-dev libsqlite3-dev zip unzip libjpeg62-turbo-dev libturbojpeg0-dev
  libcurl4-openssl-dev libmuparser-dev libsane-dev libsane1 sane-utils
  libx11-dev libxfixes-dev libgl-dev
  googletest libgtest-dev libbenchmark-dev
  fcitx5-frontend-qt6
  fonts-noto-cjk xvfb xauth x11-xserver-utils x11-utils imagemagick xdg-utils
  postgresql sqlite3 poppler-utils
  python3-aiosmtpd openssl qtkeychain-qt6-dev qt6-webengine-dev
  qt6-httpserver-dev qt6-websockets-dev libqrencode-dev zbar-tools chromium
)

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  SUDO=(sudo)
fi
echo "Installing missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
