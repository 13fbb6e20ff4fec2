#!/usr/bin/env bash
# The main job: shows what the ktweb tool can do with the library as built.
set -euo pipefail
BUILD_DIR=${1:-build}
KTWEB="$BUILD_DIR/ktweb"
"$KTWEB" --version
"$KTWEB" help

# Empty projects: a web project and a template project in a scratch folder.
DEMO_DIR=$(mktemp -d "${TMPDIR:-/tmp}/ktweb-demo.XXXXXX")
trap 'rm -rf "$DEMO_DIR"' EXIT
"$KTWEB" new-web "$DEMO_DIR/MySite"
"$KTWEB" new-template "$DEMO_DIR/Blue.Design"
echo "created:"
(cd "$DEMO_DIR" && find . -mindepth 1 | sort | sed 's/^\.\//  /')
