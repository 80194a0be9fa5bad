#!/usr/bin/env bash
# The quiet command-line conversion as a whole process: wall time and peak memory of
# "corvatel in out.qif", side by side with libofx's ofx2qif and with a plain scan of the same
# files (the floor: what reading the bytes alone costs).
#
#   bench/quiet_conversion.sh [path/to/corvatel]
#
# Without an argument the program is built in Release under build/bench (with
# bench/CoreOnlyConversion, the core steps alone in a Qt Core process). The machine is
# usually shared, so every figure is the median of several runs, with the spread (fastest and
# slowest run) beside it and the load average before and after:
#   SMALL_RUNS (default 21)  runs of corvatel and ofx2qif, alternating, on examples/sample.qfx
#   RUNS (default 3)         runs of each large statement, the scans alternating with them
#   ALL=1                    also ofx2qif on 50,000 OFX transactions (its time grows with the
#                            square of the input: about 6 minutes for 100,000)
#   KEEP=1                   keep the temporary folder with the inputs
# Targets: the small statement at most as long as ofx2qif; 1,000,000 QIF transactions in at
# most 1.5 s and 1,000,000 OFX transactions in at most 3 s, each in at most 4 times the file's
# size; doubling the input at most 2.2 times the time.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/ensure_packages.sh

program=${1:-}
if [ -z "$program" ]; then
  cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCORVATEL_TESTS=OFF -DCORVATEL_BENCH=ON >/dev/null
  cmake --build build/bench --target corvatel CoreOnlyConversion -j4 >/dev/null
  program=build/bench/corvatel
fi
program=$(readlink -f "$program")
# The same conversion's core steps in a process that loads Qt Core only (no settings, window or
# grid): how much of a run is the desktop toolkit. Built beside the program, when it is.
core_only=$(dirname "$program")/bench/CoreOnlyConversion
[ -x "$core_only" ] || core_only=
small=$(readlink -f examples/sample.qfx)
small_runs=${SMALL_RUNS:-21}
runs=${RUNS:-3}

work=$(mktemp -d)
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
# A settled installation: no first-run notice goes out.
mkdir -p "$work/home/config/Vantorelle"
printf '[main]\ninstalled=45000\n' >"$work/home/config/Vantorelle/Corvatel.ini"

# QIF: one bank account, n transactions of six lines each, 997 payees, 53 categories.
gen_qif() {
  awk -v n="$1" 'BEGIN {
    printf "!Type:Bank\r\n";
    for (i = 0; i < n; i++) {
      m = i % 12 + 1; d = i % 28 + 1; y = 2000 + int(i / 336) % 24;
      printf "D%02d/%02d/%d\r\nT%s%d.%02d\r\nPPayee number %d\r\nMMemo %d\r\nLCategory %d\r\n^\r\n",
             m, d, y, (i % 3 ? "-" : ""), i % 5000, i % 100, i % 997, i, i % 53;
    }
  }' >"$2"
}

# OFX (SGML, version 1.02): one checking account with n transactions.
gen_ofx() {
  awk -v n="$1" 'BEGIN {
    printf "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1252\r\nCOMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n";
    printf "<OFX>\r\n<SIGNONMSGSRSV1>\r\n<SONRS>\r\n<STATUS>\r\n<CODE>0\r\n<SEVERITY>INFO\r\n</STATUS>\r\n<DTSERVER>20240405120000\r\n<LANGUAGE>ENG\r\n</SONRS>\r\n</SIGNONMSGSRSV1>\r\n";
    printf "<BANKMSGSRSV1>\r\n<STMTTRNRS>\r\n<TRNUID>1\r\n<STATUS>\r\n<CODE>0\r\n<SEVERITY>INFO\r\n</STATUS>\r\n<STMTRS>\r\n<CURDEF>USD\r\n";
    printf "<BANKACCTFROM>\r\n<BANKID>121000248\r\n<ACCTID>4417001234\r\n<ACCTTYPE>CHECKING\r\n</BANKACCTFROM>\r\n<BANKTRANLIST>\r\n<DTSTART>20000101\r\n<DTEND>20241231\r\n";
    for (i = 0; i < n; i++) {
      m = i % 12 + 1; d = i % 28 + 1; y = 2000 + int(i / 336) % 24;
      printf "<STMTTRN>\r\n<TRNTYPE>%s\r\n<DTPOSTED>%d%02d%02d\r\n<TRNAMT>%s%d.%02d\r\n<FITID>%d\r\n<NAME>Payee number %d\r\n<MEMO>Memo %d\r\n</STMTTRN>\r\n",
             (i % 3 ? "DEBIT" : "CREDIT"), y, m, d, (i % 3 ? "-" : ""), i % 5000, i % 100, 100000 + i, i % 997, i;
    }
    printf "</BANKTRANLIST>\r\n<LEDGERBAL>\r\n<BALAMT>0.00\r\n<DTASOF>20241231\r\n</LEDGERBAL>\r\n</STMTRS>\r\n</STMTTRNRS>\r\n</BANKMSGSRSV1>\r\n</OFX>\r\n";
  }' >"$2"
}

# Figures of every run go to $work/<key>.tsv as "seconds<TAB>peak-KiB" lines.
# run_once key command...: one run, wall time from the shell's clock (microseconds), peak
# resident memory from /usr/bin/time.
run_once() {
  local key=$1
  shift
  local start end
  start=$EPOCHREALTIME
  if ! /usr/bin/time -f '%M' -o "$work/mem" "$@" >"$work/stdout" 2>"$work/stderr"; then
    echo "$key: failed: $*" >&2
    tail -5 "$work/stderr" >&2
    return 1
  fi
  end=$EPOCHREALTIME
  printf '%s\t%s\n' "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')" "$(tail -1 "$work/mem")" \
    >>"$work/$key.tsv"
}

# The commands measured (run_once needs programs, not shell functions): "quiet in out".
quiet=(env HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" QT_QPA_PLATFORM=offscreen "$program")
# The floor: every line of the file looked at once. "scan" counts lines over whole blocks
# (wc -l, memchr speed); "lines" splits the file into lines and looks at each (awk).
scan=(wc -l)
lines=(awk '/^\^|<STMTTRN>/ { n++ } END { print n + 0 }')

# med column file: the median of one column (1 seconds, 2 peak KiB) of a key's runs.
med() {
  cut -f"$1" "$work/$2.tsv" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# stats key: "median min max runs peak-MiB" (seconds; the peak is the median of the runs').
stats() {
  local lo hi n
  lo=$(cut -f1 "$work/$1.tsv" | sort -g | head -1)
  hi=$(cut -f1 "$work/$1.tsv" | sort -g | tail -1)
  n=$(wc -l <"$work/$1.tsv")
  echo "$(med 1 "$1") $lo $hi $n $(awk -v k="$(med 2 "$1")" 'BEGIN { printf "%.1f", k / 1024 }')"
}

median() { stats "$1" | awk '{ print $1 }'; }

# report label key [reference-key reference-name]: one line of figures, with the ratio of the
# medians to the reference's when one is given.
report() {
  local label=$1 key=$2 ref=${3:-} refname=${4:-}
  [ -s "$work/$key.tsv" ] || { printf '%-36s no figures\n' "$label"; return; }
  read -r med lo hi n mib < <(stats "$key")
  local ratio=""
  if [ -n "$ref" ] && [ -s "$work/$ref.tsv" ]; then
    ratio=$(awk -v a="$med" -v b="$(median "$ref")" -v r="$refname" 'BEGIN { if (b > 0) printf "  %.2fx %s", a / b, r }')
  fi
  if awk -v m="$med" 'BEGIN { exit !(m < 1) }'; then
    printf '%-36s %8.1f ms (%.1f-%.1f, %2d runs) %7.1f MB%s\n' "$label" \
      "$(awk -v x="$med" 'BEGIN { print x * 1000 }')" "$(awk -v x="$lo" 'BEGIN { print x * 1000 }')" \
      "$(awk -v x="$hi" 'BEGIN { print x * 1000 }')" "$n" "$mib" "$ratio"
  else
    printf '%-36s %8.3f s  (%.3f-%.3f, %2d runs) %7.1f MB%s\n' "$label" "$med" "$lo" "$hi" "$n" "$mib" "$ratio"
  fi
}

# peak_ratio key file: the median peak memory as a multiple of the file's size.
peak_ratio() {
  local mib
  mib=$(stats "$1" | awk '{ print $5 }')
  awk -v m="$mib" -v s="$(stat -c %s "$2")" 'BEGIN { printf "%.1fx the file", m * 1048576 / s }'
}

load() { awk '{ printf "%s %s %s", $1, $2, $3 }' /proc/loadavg; }

echo "load average (1, 5, 15 min) before: $(load); $(nproc) processors"

# --- A small statement: start-up and the whole conversion, against ofx2qif ----------------
have_ofx2qif=0
command -v ofx2qif >/dev/null && have_ofx2qif=1
# One unmeasured run of each, so both start from files in the page cache.
"${quiet[@]}" "$small" "$work/small.qif" >/dev/null 2>&1 || true
[ $have_ofx2qif = 1 ] && ofx2qif "$small" >/dev/null 2>&1
for ((i = 0; i < small_runs; i++)); do
  run_once small_corvatel "${quiet[@]}" "$small" "$work/small.qif"
  [ $have_ofx2qif = 1 ] && run_once small_ofx2qif ofx2qif "$small"
  [ -n "$core_only" ] && run_once small_core "$core_only" "$small" "$work/small-core.qif"
done
echo
echo "small statement: $small ($(grep -c '<STMTTRN>' "$small") transactions)"
report "corvatel" small_corvatel small_ofx2qif "ofx2qif"
if [ $have_ofx2qif = 1 ]; then
  report "ofx2qif" small_ofx2qif
else
  echo "ofx2qif: not installed (Debian package ofx)"
fi
if [ -n "$core_only" ]; then
  report "core steps only (Qt Core process)" small_core small_ofx2qif "ofx2qif"
  cmp -s "$work/small.qif" "$work/small-core.qif" || echo "  (its output differs from corvatel's)"
fi

# --- Large statements: time and memory against the floor -------------------------------------
echo
echo "generating inputs in $work"
gen_qif 500000 "$work/q500k.qif"
gen_qif 1000000 "$work/q1m.qif"
gen_ofx 500000 "$work/o500k.ofx"
gen_ofx 1000000 "$work/o1m.ofx"
ls -l "$work"/q*.qif "$work"/o*.ofx | awk '{ printf "  %-12s %6.1f MB\n", $NF, $5 / 1048576 }' | sed "s|$work/||"

large=(q500k.qif q1m.qif o500k.ofx o1m.ofx)
for ((i = 0; i < runs; i++)); do
  for f in "${large[@]}"; do
    run_once "$f.scan" "${scan[@]}" "$work/$f"
    run_once "$f.lines" "${lines[@]}" "$work/$f"
    run_once "$f.quiet" "${quiet[@]}" "$work/$f" "$work/out.qif"
    [ -n "$core_only" ] && run_once "$f.core" "$core_only" "$work/$f" "$work/out-core.qif"
  done
done
[ "$(grep -c '^\^' "$work/out.qif")" = 1000000 ] || echo "warning: the last output does not hold 1,000,000 transactions" >&2

echo
for f in "${large[@]}"; do
  report "scan (wc -l) $f" "$f.scan"
  report "line scan (awk) $f" "$f.lines"
  report "corvatel $f" "$f.quiet" "$f.scan" "the scan"
  [ -n "$core_only" ] && report "core steps only $f" "$f.core" "$f.scan" "the scan"
  echo "  corvatel: peak memory $(peak_ratio "$f.quiet" "$work/$f"); time $(awk -v a="$(median "$f.quiet")" -v b="$(median "$f.lines")" 'BEGIN { printf "%.2fx the line scan", a / b }')"
done
echo
awk -v a="$(median q500k.qif.quiet)" -v b="$(median q1m.qif.quiet)" -v c="$(median o500k.ofx.quiet)" -v d="$(median o1m.ofx.quiet)" \
  'BEGIN { printf "doubling the input (500,000 -> 1,000,000): QIF %.2fx the time, OFX %.2fx the time (target <= 2.2x)\n", b / a, d / c }'
echo "targets: QIF 1,000,000 <= 1.5 s, OFX 1,000,000 <= 3 s, peak memory <= 4x the file"

if [ "${ALL:-0}" = 1 ] && [ $have_ofx2qif = 1 ]; then
  gen_ofx 50000 "$work/o50k.ofx"
  run_once o50k.quiet "${quiet[@]}" "$work/o50k.ofx" "$work/out.qif"
  run_once o50k.ofx2qif ofx2qif "$work/o50k.ofx"
  report "corvatel o50k.ofx" o50k.quiet
  report "ofx2qif o50k.ofx" o50k.ofx2qif o50k.quiet "corvatel"
fi
echo
echo "load average (1, 5, 15 min) after: $(load)"
