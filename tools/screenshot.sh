#!/usr/bin/env bash
# Takes docs/window.png: the window under Xvfb with a window manager, right
# after a click on "Get table names from SQL >".
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh >/dev/null

need=()
for p in xdotool imagemagick openbox x11-utils; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

display=:57
Xvfb "$display" -screen 0 1024x700x24 -nolisten tcp &
xvfb=$!
trap 'kill $(jobs -p) 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
sleep 1

build/src/app/sqltables &
window=$(xdotool search --sync --name '^SQL Tables$' | head -n 1)
sleep 1
# Button7 stands at 7,240 with size 170 x 25 in the client area.
xdotool mousemove --window "$window" 90 252 click 1
sleep 0.5
xdotool mousemove --window "$window" 400 420
sleep 0.5
# The frame that openbox drew around the window, and a margin of desktop.
frame=$(xwininfo -children -id "$window" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
geometry() { xwininfo -id "$frame" | sed -n "s/^ *$1: *\(-\?[0-9]*\).*/\1/p"; }
X=$(geometry 'Absolute upper-left X') Y=$(geometry 'Absolute upper-left Y')
WIDTH=$(geometry Width) HEIGHT=$(geometry Height)
margin=12
import -window root -crop "$((WIDTH + 2 * margin))x$((HEIGHT + 2 * margin))+$((X - margin))+$((Y - margin))" +repage docs/window.png
echo "docs/window.png: frame at $X,$Y, ${WIDTH}x${HEIGHT}"
