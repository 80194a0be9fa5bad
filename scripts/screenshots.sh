#!/usr/bin/env bash
# Takes the README's pictures as a user meets the window: the program built in Release, started
# on the statement in examples/ under a virtual X server with a window manager, at its default
# size, with settings of a second start (no first-run notice, nothing sent). Writes
#   docs/main-window.png   the "Transactions" tab with the statement loaded
#   docs/mapping-tab.png   the "Payee and Category Mapping" tab of the same window
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure_packages.sh xvfb xauth openbox xdotool imagemagick
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DCORVATEL_TESTS=OFF >/dev/null
cmake --build build/release --target corvatel -j4 >/dev/null

STATEMENT=${STATEMENT:-examples/checking-2024-03.qfx}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config/Vantorelle"
printf '[main]\ninstalled=45000\n' > "$scratch/config/Vantorelle/Corvatel.ini"

# Inside the virtual display: openbox, the program, then the pictures of its window.
cat > "$scratch/take.sh" <<'INNER'
set -euo pipefail
openbox >/dev/null 2>&1 &
sleep 1
build/release/corvatel "$STATEMENT" >/dev/null 2>&1 &
program=$!
window=$(xdotool search --sync --onlyvisible --name '^Corvatel' | head -n 1)
sleep 2
import -frame -window "$window" docs/main-window.png
# The mapping tab, clicked where the default layout puts it (inside the window's client area).
xdotool windowactivate --sync "$window"
xdotool mousemove --window "$window" "$TAB_X" "$TAB_Y" click 1
sleep 1
# One rule typed as a user types it: a double click on the third payee's output cell.
xdotool mousemove --window "$window" "$CELL_X" "$CELL_Y" click --repeat 2 1
sleep 0.5
xdotool type --delay 40 'City Power'
xdotool key Return
sleep 1
import -frame -window "$window" docs/mapping-tab.png
kill "$program"
INNER
HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" STATEMENT="$STATEMENT" \
  TAB_X="${TAB_X:-300}" TAB_Y="${TAB_Y:-98}" CELL_X="${CELL_X:-514}" CELL_Y="${CELL_Y:-188}" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s '-screen 0 1280x900x24' bash "$scratch/take.sh"
echo "docs/main-window.png docs/mapping-tab.png"
