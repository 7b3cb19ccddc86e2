#!/usr/bin/env bash
# The start screen in a real terminal: the whole picture (clock, clock warning and calibration
# fields masked), yellow on blue, the title, and the way out: 'Q' ends with status 0, SIGTERM
# with 143.
source "$(dirname "$0")/lib.sh" "$1"

vela_start --sim
# The whole screen is shown before the speed calibration, its fields still at 0.
vela_wait_text "dee=000 dec=000" 3
vela_screen | grep -q "fact=000000" || fail "the screen shown before calibration has no fact=000000"
vela_screen | grep -q "Vitesse TX" || fail "the command panel is not shown before calibration"
vela_wait_text "dee=005" 10
vela_compare_screen "$E2E_DIR/expected/start_screen.txt"
vela_check_colours 93 44
title=$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_title}')
[[ "$title" == "VELA (simulé)"* ]] || fail "terminal title is «$title»"

# The live clock runs: the hundredths change between two looks.
first=$(vela_screen | sed -n 4p)
sleep 0.3
second=$(vela_screen | sed -n 4p)
[[ "$first" != "$second" ]] || fail "the live clock stands still: $first"

vela_keys q
status=$(vela_wait_exit 10)
[[ "$status" == 0 ]] || fail "quit key gave status $status"
grep -q "simulés" "$E2E_TMP/stderr" || fail "no sentence about the simulated devices on stderr"

# 'Q' leaves the last station screen on the terminal, with the exit sentences under it (here
# standard error is the terminal too).
e2e_tmux new-session -d -s quit -x 80 -y 25 \
  "env TERM=tmux-256color LANG=C.UTF-8 $(printf %q "$VELA") --sim; echo vela-status=\$?; sleep 600"
for ((i = 0; i < 200; i++)); do
  e2e_tmux capture-pane -p -t quit | grep -q "dee=005" && break
  sleep 0.05
done
e2e_tmux send-keys -t quit q
for ((i = 0; i < 200; i++)); do
  e2e_tmux capture-pane -p -t quit | grep -q "vela-status=0" && break
  sleep 0.05
done
e2e_tmux capture-pane -p -S - -t quit >"$E2E_TMP/left"
line_of() { grep -n -- "$1" "$E2E_TMP/left" | head -1 | cut -d: -f1; }
header=$(line_of "VELA V3.0")
panel=$(line_of "Vitesse TX")
sentence=$(line_of "périphériques simulés")
status_line=$(line_of "vela-status=0")
[[ -n "$header" && -n "$panel" && -n "$sentence" && -n "$status_line" ]] &&
  ((header < panel && panel < sentence && sentence < status_line)) ||
  fail "after 'Q' the terminal shows: $(cat "$E2E_TMP/left")"
[[ "$(e2e_tmux display-message -p -t quit '#{alternate_on}')" == 0 ]] ||
  fail "still on the alternate screen after quitting"
e2e_tmux kill-session -t quit

# Second run: a termination signal ends it with 128 + 15, leaving a sentence.
e2e_tmux kill-session -t "$E2E_SESSION"
rm -f "$E2E_TMP/status" "$E2E_TMP/pid"
vela_start --sim
vela_wait_text "Vitesse TX" 10
kill -TERM "$(vela_pid)"
status=$(vela_wait_exit 10)
[[ "$status" == 143 ]] || fail "SIGTERM gave status $status"
grep -q "SIGTERM" "$E2E_TMP/stderr" || fail "no sentence about SIGTERM on stderr"
echo "PASS"
