#!/usr/bin/env bash
# Installs the Debian packages the build needs. Idempotent: when every package
# is present it returns without touching apt.
set -euo pipefail

PACKAGES=(
  g++ cmake make pkg-config
  libboost-dev libsqlite3-dev libpugixml-dev libpcre2-dev libssl-dev
  libfmt-dev libvips-dev
  # The server engine: client library, and the server the tests start privately.
  libpq-dev postgresql-15
  # Benchmark baseline only (bench/bench_images).
  libmagick++-6.q16-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # Tests only: the site test reads the built pages with a real HTML parser.
  libgumbo-dev
  # Benchmark baseline only (bench/site_vs_hugo.sh); the tests do not need it.
  hugo
  # Fuzzing: clang with libFuzzer and the sanitizer runtimes, the symbolizer for readable
  # reports; ccache speeds up every build that has it.
  clang libclang-rt-14-dev llvm-14 ccache
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
