#!/usr/bin/env bash
# Installs the Debian packages the project needs to build, test and run.
set -euo pipefail
packages=(
  cmake g++ make ninja-build pkg-config
  libwxgtk3.2-dev libwxbase3.2-1 zlib1g-dev libcurl4-openssl-dev openssl
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  openjdk-17-jdk-headless ecj
  clang libclang-rt-14-dev
  xvfb xauth x11-utils imagemagick xdotool xclip unzip zip
  desktop-file-utils dpkg-dev file man-db
  libguava-java libcommons-lang3-java libcommons-io-java libcommons-cli-java
  # the corpus of tools/corpus-check.sh only
  liblog4j2-java libbcprov-java libantlr4-runtime-java libnetty-java libpdfbox2-java
  libxerces2-java libhttpclient-java libcommons-collections4-java libcommons-compress-java
  libcommons-math3-java junit4 libicu4j-java libjavaparser-java
)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
