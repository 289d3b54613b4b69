#!/usr/bin/env bash
# Builds one fuzz target with clang, libFuzzer, ASan and UBSan in a build folder of its own and
# runs it for a bounded time from its seeds, so that the ordinary suite fuzzes what must be fuzzed.
# Usage: run_fuzz_target.sh SOURCE_DIR BUILD_DIR TARGET SECONDS SEEDS_DIR
set -euo pipefail
src=$1 dir=$2 target=$3 seconds=$4 seeds=$5
cmake --preset fuzz -S "$src" -B "$dir" >/dev/null
cmake --build "$dir" --target "$target" >/dev/null
corpus="$dir/fuzz/${target}_corpus"
mkdir -p "$corpus"
exec "$dir/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2048 \
  -artifact_prefix="$dir/fuzz/$target-" "$corpus" "$seeds"
