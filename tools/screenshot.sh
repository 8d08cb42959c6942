#!/usr/bin/env bash
# Takes docs/window.png: the window under Xvfb with a window manager, right
# after a click on "Get table names from SQL >".
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh >/dev/null

need=()
for p in xdotool imagemagick openbox; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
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
eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root -crop "$((WIDTH + 40))x$((HEIGHT + 60))+$((X - 20))+$((Y - 40))" docs/window.png
echo "docs/window.png: window at $X,$Y, client area ${WIDTH}x${HEIGHT}"
