#!/usr/bin/env bash
# Builds the benchmarks in Release and runs the ones named (all when none is named).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure_packages.sh
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCORVATEL_TESTS=OFF -DCORVATEL_BENCH=ON >/dev/null
cmake --build build/bench -j"$(nproc)" >/dev/null
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in bench/*.cpp; do names+=("$(basename "$f" .cpp)"); done
fi
for n in "${names[@]}"; do
  echo "== $n"
  build/bench/bench/"$n"
done
