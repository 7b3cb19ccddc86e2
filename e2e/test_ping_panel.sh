#!/usr/bin/env bash
# Pings read without a key: the simulated distant station's pings appear in the panel (rows 10
# to 14) with their UTC time, speed and text, are noted in the pings log, and are there again
# after a playback.
source "$(dirname "$0")/lib.sh" "$1"

vela_start --sim
vela_wait_text "Vitesse TX" 10

# ping_rows: the panel's rows that hold a ping.
ping_rows() {
  vela_screen | sed -n 10,14p | grep -E '^.[0-2][0-9]:[0-5][0-9]:[0-5][0-9] +[0-9]+ lpm  ' || true
}
found=""
for ((i = 0; i < 1800; i++)); do
  found=$(ping_rows | grep "QQ" || true)
  [[ -n "$found" ]] && break
  sleep 0.05
done
[[ -n "$found" ]] || {
  vela_screen >&2
  fail "no ping with QQ read within 90 s"
}
lpm=$(head -n 1 <<<"$found" | awk '{print $2}')
((lpm >= 950 && lpm <= 1050)) || fail "speed $lpm lpm for a station at 1000"

log="$E2E_TMP/data/vela/pings.log"
[[ -s "$log" ]] || fail "no pings log at $log"
grep -q "QQ" "$log" || fail "the log has no line with the text: $(cat "$log")"
awk -F'\t' 'NF != 7 { bad = 1 } END { exit bad }' "$log" || fail "a log line without its 7 fields"

# After a playback the panel is drawn again with what was read.
before=$(ping_rows | wc -l)
vela_keys '&'
vela_wait_text "nbt=" 10
vela_keys x
vela_wait_text "Vitesse TX" 10
sleep 0.3
after=$(ping_rows | wc -l)
((after >= before && after >= 1)) || fail "the panel lost its pings after the playback"

# The key that stopped the playback is discarded with whatever follows it before the menu
# reads its command, so one q may be lost: vela_quit presses until the run ends.
status=$(vela_quit)
[[ "$status" == 0 ]] || fail "quit gave status $status"
echo "PASS"
