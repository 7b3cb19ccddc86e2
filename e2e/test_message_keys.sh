#!/usr/bin/env bash
# Message keys in a real terminal: 'A' loads the CQ message with its settings and keys it;
# a key during the sending brings the menu back after the pause, and 'Z' clears everything.
source "$(dirname "$0")/lib.sh" "$1"

# The menu waits for a key when the live clock runs: the hundredths change between two looks.
wait_menu() {
  local i first second
  for ((i = 0; i < 200; i++)); do
    first=$(vela_screen | sed -n 4p)
    sleep 0.1
    second=$(vela_screen | sed -n 4p)
    [[ "$first" != "$second" ]] && return 0
  done
  fail "the menu did not come back"
}

status_line() { vela_screen | sed -n 6p; }

vela_start --sim
vela_wait_text "Vitesse TX" 10
wait_menu
vela_keys a
vela_wait_text "MSG=CQA CQA QQ0QQ QQ0QQ CQA CQA QQ0QQ QQ0QQ +A K" 10
# The status row may be drawn a moment after the message row. 'A' keys at the normal speed:
# its pt is the calibration's factor, whatever the machine's load made it.
settings='fact=([0-9]{6}) per=0 db=0 repet=1 pause=5 pt=([0-9]{6}) dpt=1 e=  erg=0 LgMsg=044'
for ((i = 0; i < 100; i++)); do
  line=$(status_line)
  [[ "$line" =~ $settings ]] && break
  sleep 0.1
done
[[ "$line" =~ $settings && "${BASH_REMATCH[1]}" == "${BASH_REMATCH[2]}" ]] ||
  fail "status line after 'A': $line"

# A key during the sending cuts it; after the 5 s pause the menu waits for the command.
sleep 1
vela_keys Space
wait_menu
vela_keys z
for ((i = 0; i < 100; i++)); do
  [[ "$(status_line)" == *"repet=0 pause=0 pt=000000 dpt=0 e=  erg=0 LgMsg=000"* ]] && break
  sleep 0.1
done
line=$(status_line)
[[ "$line" == *"per=0 db=0 repet=0 pause=0 pt=000000 dpt=0 e=  erg=0 LgMsg=000"* ]] ||
  fail "status line after 'Z': $line"
[[ "$(vela_screen | sed -n 7p)" =~ ^║\ MSG=\ +║$ ]] || fail "message line after 'Z'"

vela_keys q
status=$(vela_wait_exit 10)
[[ "$status" == 0 ]] || fail "quit key gave status $status"
echo "PASS"
