#!/usr/bin/env bash
# The start screen in a real terminal: the whole picture (clock, clock warning and calibration
# fields masked), yellow on blue, the title, and the way out: 'Q' ends with status 0, SIGTERM
# with 143.
source "$(dirname "$0")/lib.sh" "$1"

vela_start --sim
vela_wait_text "Vitesse TX" 10
vela_wait_text " nb=" 10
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
