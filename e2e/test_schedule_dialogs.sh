#!/usr/bin/env bash
# The schedule keys in a real terminal: 'P', period '6' (10 s), a start time typed field by
# field, then the message prompt; the date line shows the start and the stop of the window.
source "$(dirname "$0")/lib.sh" "$1"

# A start an hour ahead: the station waits for it, so the window shown is the one typed.
hour=$(((10#$(date +%H) + 1) % 24))
printf -v hh '%02d' "$hour"

vela_start --sim
vela_wait_text "Vitesse TX" 10
vela_keys p
vela_wait_text "6) = 10 secondes" 10
vela_keys 6
vela_wait_text "Heure de départ" 10
vela_keys "$hour" Enter
vela_wait_text "Minute de départ" 10
vela_keys 20 Enter
vela_wait_text "Seconde de départ" 10
vela_keys 30 Enter
vela_wait_text "MESSAGE=" 10
vela_keys "TEST" Enter
vela_wait_text "H Départ=$hh:20:30 *** H Stop=$hh:20:40" 10
line=$(vela_screen | sed -n 6p)
[[ "$line" == *"per=1 db=1 repet=1 pause=0"*"e=6"*"LgMsg=004"* ]] || fail "status line: $line"

kill -TERM "$(vela_pid)"
status=$(vela_wait_exit 10)
[[ "$status" == 143 ]] || fail "SIGTERM gave status $status"
echo "PASS"
