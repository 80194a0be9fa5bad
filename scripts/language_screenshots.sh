#!/usr/bin/env bash
# Takes the documentation's pictures of the program in German: the main window with a statement
# loaded (the help panel and tooltip explaining the target list) and the translation editor.
# Runs the real program under a virtual display with a window manager, in a temporary home.
#   scripts/language_screenshots.sh [path/to/corvatel]   (default: build/asan/corvatel)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
PROGRAM=${1:-$ROOT/build/asan/corvatel}
scripts/ensure_packages.sh xvfb openbox xdotool imagemagick
WORK=/tmp/corvatel-screenshots
rm -rf "$WORK"; mkdir -p "$WORK"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/home/.config/Vantorelle"
printf '[main]\r\ninstalled=45000\r\nlanguage=de\r\nformwidth=1200\r\nformheight=760\r\nformleft=20\r\nformtop=20\r\n' \
  > "$WORK/home/.config/Vantorelle/Corvatel.ini"
printf '%s\r\n' '!Type:Bank' \
  D03/14/2024 T2,450.00 'PACME Payroll' 'MSalary March' LSalary '^' \
  D03/15/2024 T-64.37 'PFresh Market' MGroceries LFood:Groceries '^' \
  D03/18/2024 T-1,200.00 N1043 'POak Street Rentals' 'MRent March' LHousing:Rent '^' \
  D03/19/2024 T-38.90 'PCity Power & Light' LUtilities:Electric '^' \
  D03/21/2024 T-12.50 'PCorner Cafe' LDining '^' \
  D03/25/2024 T-89.99 'PNorthwind Telecom' 'MMobile plan' LUtilities:Phone '^' \
  D03/28/2024 T150.00 'PTransfer from savings' 'L[Savings]' '^' > "$WORK/girokonto.qif"

cat > "$WORK/session.sh" <<SESSION
#!/usr/bin/env bash
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" LANG=de_DE.UTF-8 TZ=UTC ASAN_OPTIONS=detect_leaks=0
openbox >/dev/null 2>&1 &
sleep 1
"$PROGRAM" "$WORK/girokonto.qif" >/dev/null 2>&1 &
APP=\$!
sleep 6
xdotool windowactivate "\$(xdotool search --name Corvatel | head -1)"; sleep 1
# Point at the target list: its help text goes to the panel and the tooltip.
xdotool mousemove 975 175; sleep 0.3; xdotool mousemove 977 176; sleep 2
import -window root -crop 1204x786+19+20 +repage "$ROOT/docs/main-window-de.png"
# Sprache > Übersetzung hinzufügen/bearbeiten...
xdotool mousemove 181 48 click 1; sleep 1
xdotool mousemove 230 72 click 1; sleep 3
import -window root -crop 594x444+324+170 +repage "$ROOT/docs/translation-editor.png"
kill \$APP
SESSION
chmod +x "$WORK/session.sh"
xvfb-run -a -s '-screen 0 1280x900x24' "$WORK/session.sh"
echo "docs/main-window-de.png and docs/translation-editor.png written"
