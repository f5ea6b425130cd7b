#!/usr/bin/env bash
# Sets everything up (packages, configure, build, starter data) and starts the game:
# in a window when a display is there, otherwise headless, where it runs a short tour
# of the menus on its own, takes screenshots and quits.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$build" -- game_folder
game="$build/bin/kolvane"

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && " $* " != *" --headless "* ]]; then
  exec "$game" "$@"
fi

shots="$root/screenshots-headless"
mkdir -p "$shots"
echo "kolvane: no display here, so the game runs headless with a scripted tour."
echo "kolvane: screenshots go to $shots"
cd "$shots"
status=0
"$game" --headless --virtual-clock --input-script="$root/scripts/headless-tour.txt" "$@" || status=$?
echo "kolvane: the game ended with status $status"
ls -1 "$shots" 2>/dev/null | sed 's/^/kolvane: screenshot /' || true
exit $status
