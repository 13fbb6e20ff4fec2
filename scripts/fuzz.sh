#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan and UBSan) in BUILD_DIR and runs each for
# SECONDS with its seed corpus from fuzz/corpus/<name>, copied to a temporary folder so
# that runs never write into the repository. Exits non-zero when a target crashed or broke
# one of its properties; the input that did it is kept in BUILD_DIR/crashes.
#   scripts/fuzz.sh [BUILD_DIR] [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${1:-build-fuzz}
SECONDS_EACH=${2:-60}
shift $(( $# < 2 ? $# : 2 ))
JOBS=${JOBS:-$(nproc)}

configure=(-S . -B "$BUILD_DIR" -DKTWEB_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++)
if command -v ccache >/dev/null; then configure+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake "${configure[@]}" >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/ktweb-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
crashes="$BUILD_DIR/crashes"
mkdir -p "$crashes"
symbolizer=$(command -v llvm-symbolizer || command -v llvm-symbolizer-14 || true)

failed=()
for target in "${targets[@]}"; do
  corpus="$work/$target"
  mkdir -p "$corpus" "$work/tmp"
  if [ -d "fuzz/corpus/$target" ]; then cp -r "fuzz/corpus/$target/." "$corpus/"; fi
  options=(-max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$crashes/$target-")
  if [ -f "fuzz/$target.dict" ]; then options+=(-dict="fuzz/$target.dict"); fi
  echo "== $target: ${SECONDS_EACH}s"
  # The targets' own temporary files go below the work folder too.
  if TMPDIR="$work/tmp" ASAN_OPTIONS=detect_leaks=1${symbolizer:+:external_symbolizer_path=$symbolizer} \
     UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     "$BUILD_DIR/fuzz/$target" "${options[@]}" "$corpus" > "$work/$target.log" 2>&1; then
    tail -n 12 "$work/$target.log" | grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done)' || true
  else
    failed+=("$target")
    tail -n 60 "$work/$target.log"
    echo "== $target FAILED; the input is in $crashes"
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing failed: ${failed[*]}"
  exit 1
fi
echo "Fuzzing passed: ${targets[*]}"
