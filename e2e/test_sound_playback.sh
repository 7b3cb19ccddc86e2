#!/usr/bin/env bash
# The playback of the frozen sound itself (playback = audio): '&' plays the span heard since the
# arming in 10 ms slices, so the position bar counts about a hundred slices a second of it, ping
# or no ping, where the square wave would count capture entries. A key stops it and the menu
# comes back.
source "$(dirname "$0")/lib.sh" "$1"

vela_start --sim --playback audio
# The screen comes before the calibration; the menu clears and arms the capture after it, when
# dee is set.
vela_wait_text "dee=005" 10
menu_at=$SECONDS
sleep 4
vela_keys '&'
vela_wait_text "nbt=" 10
heard=$((SECONDS - menu_at))
nbt=$(vela_screen | grep -o 'nbt=[0-9]*' | head -n 1 | cut -d= -f2)
# SECONDS counts whole seconds, and the screen is read a little after the arming.
((nbt >= 100 * (heard - 2) && nbt <= 100 * (heard + 1))) ||
  fail "nbt=$nbt slices for about $heard s heard: not the frozen sound's 10 ms slices"
vela_keys x
vela_wait_text "Vitesse TX" 10

# The key that stopped the playback is discarded with whatever follows it before the menu
# reads its command, so one q may be lost: vela_quit presses until the run ends.
status=$(vela_quit)
[[ "$status" == 0 ]] || fail "quit gave status $status"
echo "PASS"
