#!/usr/bin/env bash
# The quiet command-line conversion as a whole process: wall time and peak memory of
# "corvatel in out.qif" on generated statements, with libofx's ofx2qif on the same OFX file.
#
#   bench/quiet_conversion.sh [path/to/corvatel]
#
# Without an argument the program is built in Release under build/bench. Inputs go to a
# temporary folder (kept when KEEP=1); ALL=1 also times ofx2qif on the larger OFX file. Targets: 1,000,000 QIF transactions in at most 3 s and
# 2 GB; 50,000 OFX transactions in at most 0.5 s; doubling the input at most 2.3 times the time.
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-}
if [ -z "$program" ]; then
  cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCORVATEL_TESTS=OFF -DCORVATEL_BENCH=ON >/dev/null
  cmake --build build/bench --target corvatel -j"$(nproc)" >/dev/null
  program=build/bench/corvatel
fi
program=$(readlink -f "$program")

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

# Runs a command under /usr/bin/time -v; prints "label  seconds  peak-MB  transactions-out".
measure() {
  local label=$1 out=$2
  shift 2
  local log="$work/time.log"
  /usr/bin/time -v "$@" >"$work/stdout" 2>"$log" || { echo "$label: failed"; tail -5 "$log"; return; }
  local wall peak count
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; printf "%.2f", s }' "$log")
  peak=$(awk -F': ' '/Maximum resident set size/ { printf "%.0f", $2 / 1024 }' "$log")
  count=$(grep -c '^\^' "$out" || true)
  printf '%-34s %7s s %7s MB %9s transactions\n' "$label" "$wall" "$peak" "$count"
}

run_quiet() {
  local label=$1 in=$2 out="$work/out.qif"
  rm -f "$out"
  measure "$label" "$out" env HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" QT_QPA_PLATFORM=offscreen \
    "$program" "$in" "$out"
}

run_ofx2qif() {
  local label=$1 in=$2 out="$work/stdout"
  if ! command -v ofx2qif >/dev/null; then
    echo "$label: ofx2qif not installed (Debian package ofx)"
    return
  fi
  measure "$label" "$out" ofx2qif "$in"
}

echo "generating inputs in $work"
gen_qif 100000 "$work/q100k.qif"
gen_qif 500000 "$work/q500k.qif"
gen_qif 1000000 "$work/q1m.qif"
gen_ofx 50000 "$work/o50k.ofx"
gen_ofx 100000 "$work/o100k.ofx"
ls -l "$work"/*.qif "$work"/*.ofx | awk '{ printf "  %-12s %6.1f MB\n", $NF, $5 / 1048576 }' | sed "s|$work/||"

run_quiet "corvatel QIF 100,000" "$work/q100k.qif"
run_quiet "corvatel QIF 500,000" "$work/q500k.qif"
run_quiet "corvatel QIF 1,000,000 (<=3 s, 2 GB)" "$work/q1m.qif"
run_quiet "corvatel OFX 50,000 (<=0.5 s)" "$work/o50k.ofx"
run_quiet "corvatel OFX 100,000" "$work/o100k.ofx"
run_ofx2qif "ofx2qif OFX 50,000" "$work/o50k.ofx"
# ofx2qif's time grows with the square of the input (about 6 minutes for 100,000).
if [ "${ALL:-0}" = 1 ]; then
  run_ofx2qif "ofx2qif OFX 100,000" "$work/o100k.ofx"
fi
