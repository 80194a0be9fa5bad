#!/usr/bin/env bash
# Builds corvatel (Release) and runs it with the given arguments.
#   ./run.sh examples/sample.qfx /tmp/out.qif     quiet conversion
#   ./run.sh                                       opens the window
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure_packages.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DCORVATEL_TESTS=OFF >/dev/null
cmake --build build/release --target corvatel -j"$(nproc)" >/dev/null
exec build/release/corvatel "$@"
