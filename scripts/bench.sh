#!/usr/bin/env bash
# Builds the benchmarks in Release and runs the ones named (all when none is named), each
# RUNS times (default 1) as a fresh process: on a shared machine single runs vary a lot, so
# compare medians.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure_packages.sh
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCORVATEL_TESTS=OFF -DCORVATEL_BENCH=ON >/dev/null
cmake --build build/bench -j"$(nproc)" >/dev/null
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  # CoreOnlyConversion is a whole-process measuring stick that bench/quiet_conversion.sh runs.
  for f in bench/*.cpp; do [ "$(basename "$f")" = CoreOnlyConversion.cpp ] || names+=("$(basename "$f" .cpp)"); done
fi
for n in "${names[@]}"; do
  for ((run = 1; run <= ${RUNS:-1}; run++)); do
    echo "== $n${RUNS:+ (run $run)}"
    build/bench/bench/"$n"
  done
done
