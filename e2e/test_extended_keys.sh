#!/usr/bin/env bash
# Keys without a character: cursor and function keys pressed at the command keys are never
# commands (nothing keyed, no quit), and during a playback a held Right or Left arrow moves
# through the buffer like the shift keys without stopping it, while any other key stops it.
source "$(dirname "$0")/lib.sh" "$1"

TRACE="$E2E_TMP/trace"
key_downs() {
  local n=0 when value
  while read -r when value; do
    if (((16#$value & 1) == 1)); then n=$((n + 1)); fi
  done <"$TRACE"
  echo "$n"
}
cour() { vela_screen | sed -n 25p | sed -n 's/.*cour=\([0-9]*\).*/\1/p'; }
playing() { vela_screen | grep -q "SHIFT_DROIT (avancer)"; }

vela_start --sim --trace-keying "$TRACE"
vela_wait_text "dee=005" 10

# Each key pressed twice: Right's scan code reads as 'M' (the MS CQ), F10's as 'D' (CQ DX),
# PgDn's as 'Q' (quit), Up's as 'H' (a prompt).
for key in Right F10 PageDown Up Left Home F1 Delete; do
  vela_keys "$key"
  sleep 0.3
  vela_keys "$key"
  sleep 0.5
  [[ ! -s "$E2E_TMP/status" ]] || fail "$key quit the station"
  [[ "$(key_downs)" == 0 ]] || fail "$key keyed the transmitter: $(key_downs) key-downs"
  vela_screen | grep -q "Vitesse TX" || fail "$key left the command keys: $(vela_screen)"
done

# Playback of what the simulated station sent in the last seconds (a few thousand entries,
# about five seconds of playing per thousand at dee 5). Its pings come at random, about one in
# 6 s: a minute makes a quiet sky all but impossible.
nb() { vela_screen | sed -n 8p | sed -n 's/.* nb=0*\([0-9][0-9]*\) .*/\1/p'; }
for ((i = 0; i < 1200; i++)); do
  (($(nb) >= 1500)) && break
  sleep 0.05
done
(($(nb) >= 1500)) || fail "the simulated station gave too little to play: nb=$(nb)"
vela_keys '&'
vela_wait_text "cour=0" 10
# A held Right arrow: the press, then auto-repeats 30 ms apart.
for ((i = 0; i < 4; i++)); do
  vela_keys Right
  sleep 0.03
done
sleep 0.2
forward=$(cour)
((forward > 0)) || fail "a held Right arrow did not move forward (cour=$forward)"
playing || fail "a held Right arrow stopped the playback"
for ((i = 0; i < 2; i++)); do
  vela_keys Left
  sleep 0.03
done
sleep 0.2
back=$(cour)
((back < forward)) || fail "a held Left arrow did not move back (cour $forward then $back)"
playing || fail "a held Left arrow stopped the playback"
# Any other key stops it (and is then discarded, not taken as a command).
vela_keys k
for ((i = 0; i < 40; i++)); do
  playing || break
  sleep 0.05
done
playing && fail "a plain key did not stop the playback"

# The key that stopped the playback is discarded with whatever follows it before the menu
# reads its command, so one q may be lost: vela_quit presses until the run ends.
status=$(vela_quit)
[[ "$status" == 0 ]] || fail "quit gave status $status"
[[ "$(key_downs)" == 0 ]] || fail "something was keyed: $(key_downs) key-downs"
echo "PASS"
