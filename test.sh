#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure_packages.sh clang libclang-rt-14-dev locales

# Every test pins the language, region and time zone it depends on. So that the suite can also be
# run on a German, Japanese or American English system (LANG=de_DE.UTF-8 ./test.sh), those
# locales are generated once when missing (Debian's locales package; needs root or sudo).
missing_locales=()
installed_locales=$(locale -a 2>/dev/null || true)
for l in en_US de_DE ja_JP; do
  grep -qix "$l.utf8" <<<"$installed_locales" || missing_locales+=("$l")
done
if [ ${#missing_locales[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo -n"
  for l in "${missing_locales[@]}"; do
    $SUDO sed -i "s/^# *\($l\.UTF-8 UTF-8\)/\1/" /etc/locale.gen 2>/dev/null || true
    grep -qx "$l.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null || echo "$l.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null || true
  done
  $SUDO locale-gen --keep-existing >/dev/null 2>&1 ||
    echo "Could not generate the locales ${missing_locales[*]} (no root?); the tests pin their own" >&2
fi

cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DCORVATEL_SANITIZE=ON -DCORVATEL_TESTS=ON >/dev/null
cmake --build build/asan -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen TZ=UTC
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd build/asan
ctest --output-on-failure -j"$(nproc)" --timeout 600
