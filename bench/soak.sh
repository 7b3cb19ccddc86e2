#!/usr/bin/env bash
# Real-time soak of the program on simulated devices (not run in CI): the schedule with 10-s
# periods and an MS message, for a number of minutes, printing the resident memory, threads,
# keying and the recordings (every receive period saved, the folder held under 20 MB) over time.
# Usage: bench/soak.sh [minutes (10)] [path/to/vela (build/vela)]
set -euo pipefail
minutes=${1:-10}
vela=$(readlink -f "${2:-build/vela}")
tmp=$(mktemp -d /tmp/vela-soak.XXXXXX)
socket="vela-soak-$$"
tmx() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  tmx kill-server 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

tmx new-session -d -s soak -x 80 -y 25 \
  "sh -c 'echo \$\$ > $tmp/pid; exec env TERM=tmux-256color LANG=C.UTF-8 XDG_DATA_HOME=$tmp/data \"$vela\" --sim \
   --trace-keying $tmp/trace --record periods --recordings_max_mb 20 2>$tmp/stderr'; sleep 600"
screen_has() { tmx capture-pane -p -t soak | grep -qF -- "$1"; }
wait_for() {
  for ((i = 0; i < 200; i++)); do
    screen_has "$1" && return 0
    sleep 0.05
  done
  echo "soak: « $1 » never showed" >&2
  exit 1
}
wait_for " nb="
pid=$(cat "$tmp/pid")

# The schedule key, the 10-s period, a start a few seconds ahead, and the message.
start=$(date -d '+5 seconds' '+%H %M %S')
read -r hh mm ss <<<"$start"
tmx send-keys -t soak i
wait_for "10 secondes"
tmx send-keys -t soak 6
for field in "$((10#$hh))" "$((10#$mm))" "$((10#$ss))"; do
  sleep 0.3
  tmx send-keys -t soak -l "$field"
  tmx send-keys -t soak Enter
done
sleep 0.3
tmx send-keys -t soak -l "CQ QQ0QQ"
tmx send-keys -t soak Enter

rss() { awk '/^VmRSS/ { print $2 }' "/proc/$pid/status"; }
threads() { awk '/^Threads/ { print $2 }' "/proc/$pid/status"; }
key_downs() { grep -c ' [0-9a-f][13579bdf]$' "$tmp/trace" || true; }
cpu() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
recordings() { ls "$tmp/data/vela/recordings"/*.flac 2>/dev/null | wc -l; }
recordings_kb() { du -sk "$tmp/data/vela/recordings" 2>/dev/null | cut -f1 || echo 0; }

tick=$(getconf CLK_TCK)
echo "seconds rss_kb threads key_downs cpu_s recordings recordings_kb"
first=$(rss)
max=$first
for ((t = 0; t <= minutes * 60; t += 30)); do
  ((t > 0)) && sleep 30
  [[ -e "/proc/$pid" ]] || {
    echo "soak: vela ended early" >&2
    cat "$tmp/stderr" >&2
    exit 1
  }
  r=$(rss)
  ((r > max)) && max=$r
  printf '%7d %6d %7d %9d %5s %10d %13d\n' "$t" "$r" "$(threads)" "$(key_downs)" \
    "$(awk -v c="$(cpu)" -v k="$tick" 'BEGIN { printf "%.1f", c / k }')" "$(recordings)" \
    "$(recordings_kb)"
done
echo "rss_kb first $first last $(rss) max $max"
