#!/usr/bin/env bash
# clock = utc in a time zone 9 h 30 from UTC: a start time typed in UTC opens the transmit
# window at that UTC time, and nothing is keyed before it.
source "$(dirname "$0")/lib.sh" "$1"

TRACE="$E2E_TMP/trace"
key_downs() {
  local n=0 when value
  if [[ -f "$TRACE" ]]; then
    while read -r when value; do
      if (((16#$value & 1) == 1)); then n=$((n + 1)); fi
    done <"$TRACE"
  fi
  echo "$n"
}

export TZ=XST-9:30
vela_start --sim --clock utc --trace-keying "$TRACE"
vela_wait_text "Vitesse TX" 10
vela_wait_text " nb=" 10 # past the start-up calibration
# A start 20 s ahead in UTC, far enough for the dialogs.
start=$(($(date +%s) + 20))
vela_keys i
vela_wait_text "6) = 10 secondes" 10
vela_keys 6
vela_wait_text "Heure de départ" 10
vela_keys "$(date -u -d "@$start" +%-H)" Enter
vela_wait_text "Minute de départ" 10
vela_keys "$(date -u -d "@$start" +%-M)" Enter
vela_wait_text "Seconde de départ" 10
vela_keys "$(date -u -d "@$start" +%-S)" Enter
vela_wait_text "MESSAGE=" 10
vela_keys "VVV" Enter
vela_wait_text "H Départ=$(date -u -d "@$start" +%H:%M:%S)" 10
# Silent until the start, keyed from it on.
while (($(date +%s) < start - 1)); do
  (($(key_downs) == 0)) || fail "keyed at $(date -u +%T), before the start $(date -u -d "@$start" +%T)"
  sleep 0.2
done
for ((i = 0; i < 60; i++)); do
  (($(key_downs) > 0)) && break
  sleep 0.1
done
keyed_at=$(date +%s)
(($(key_downs) > 0)) || fail "nothing keyed by $(date -u +%T) (start $(date -u -d "@$start" +%T))"
((keyed_at <= start + 2)) || fail "first key-down at $(date -u -d "@$keyed_at" +%T)"

kill -TERM "$(vela_pid)"
status=$(vela_wait_exit 10)
[[ "$status" == 143 ]] || fail "SIGTERM gave status $status"
echo "PASS"
