#!/usr/bin/env bash
# Installs what the project needs on Debian 12 (run as root). Quiet and quick when
# everything is already there: apt-get runs only for missing packages.
set -euo pipefail

PACKAGES=(
  build-essential
  cmake
  ninja-build
  ccache
  pkg-config
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  clang
  lld
  libclang-rt-14-dev
  python3
  locales
  qt6-base-dev
  qt6-qpa-plugins
  qt6-translations-l10n
  libx11-dev
  libxtst-dev
  libxcb1-dev
  xvfb
  openbox
  fluxbox
  icewm
  x11-utils
  x11-xkb-utils
  fonts-liberation2
  libsqlite3-dev
  libssl-dev
  libcurl4-openssl-dev
  openssl
  libxlsxwriter-dev
  python3-dbfread
  python3-openpyxl
  python3-pil
  python3-xlib
  libreoffice-calc-nogui
  libreoffice-base-drivers
  libxml2-utils
  acl
  attr
  libpq-dev
  zlib1g-dev
  lua5.4
  postgresql
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=900 update -qq
  apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Text routines are tested under a Russian locale too, to show they ignore it.
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf8$'; then
  sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' >>/etc/locale.gen
  locale-gen >/dev/null
fi
