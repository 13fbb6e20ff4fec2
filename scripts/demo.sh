#!/usr/bin/env bash
# The main job: shows what the ktweb tool can do with the library as built.
set -euo pipefail
BUILD_DIR=${1:-build}
KTWEB="$BUILD_DIR/ktweb"
"$KTWEB" --version
"$KTWEB" help
