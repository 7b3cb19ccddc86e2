#!/usr/bin/env bash
# The terminal around the station: arguments, refusal of a non-terminal or a small one, the
# notice while the window is too small (keys still read), and SIGHUP ending the run.
source "$(dirname "$0")/lib.sh" "$1"

[[ "$("$VELA" --version)" == "VELA 3.0" ]] || fail "--version"
"$VELA" --help | grep -q -- "--port" || fail "--help does not list --port"

# Refusals at start: one line on stderr, status 2, and nothing painted.
set +e
"$VELA" --sim </dev/null >"$E2E_TMP/out" 2>"$E2E_TMP/err"
status=$?
"$VELA" --bogus </dev/null >/dev/null 2>"$E2E_TMP/err2"
bogus_status=$?
set -e
[[ $status == 2 ]] || fail "not a terminal: status $status"
[[ $(wc -l <"$E2E_TMP/err") == 1 ]] || fail "not a terminal: $(cat "$E2E_TMP/err")"
grep -q "terminal" "$E2E_TMP/err" || fail "not a terminal: $(cat "$E2E_TMP/err")"
[[ ! -s "$E2E_TMP/out" ]] || fail "something was written on a non-terminal"
[[ $bogus_status == 2 ]] && grep -q -- "--bogus" "$E2E_TMP/err2" || fail "unknown argument"

# The devices and arguments named on the command line are checked before the terminal: a
# script or a service manager sees the real cause, one line, status 2.
for case in "--port /dev/vela-e2e-none|/dev/vela-e2e-none" \
  "--rx wav:$E2E_TMP/none.wav|none.wav" "--rx bogus|bogus"; do
  set +e
  # shellcheck disable=SC2086
  "$VELA" ${case%|*} </dev/null >/dev/null 2>"$E2E_TMP/dev.err"
  status=$?
  set -e
  [[ $status == 2 && $(wc -l <"$E2E_TMP/dev.err") == 1 ]] &&
    grep -qF -- "${case#*|}" "$E2E_TMP/dev.err" ||
    fail "${case%|*} without a terminal: status $status, $(cat "$E2E_TMP/dev.err")"
done

# A terminal type that cannot show the screen (none, unknown, or without cursor addressing):
# one sentence naming it, status 2, nothing else (no sentence about a run that did not happen).
for term in dumb vela-e2e-unknown; do
  e2e_tmux new-session -d -s "term-$term" -x 80 -y 25 \
    "env TERM=$term LANG=C.UTF-8 $(printf %q "$VELA") --sim 2>'$E2E_TMP/$term.err'; \
     echo \$? >'$E2E_TMP/$term.status'; sleep 600"
  for ((i = 0; i < 100; i++)); do [[ -s "$E2E_TMP/$term.status" ]] && break; sleep 0.05; done
  [[ "$(cat "$E2E_TMP/$term.status" 2>/dev/null)" == 2 ]] || fail "TERM=$term: status not 2"
  [[ $(wc -l <"$E2E_TMP/$term.err") == 1 ]] && grep -qF "« $term »" "$E2E_TMP/$term.err" ||
    fail "TERM=$term: $(cat "$E2E_TMP/$term.err")"
done

# A 70 x 20 terminal is refused with a sentence saying what is needed.
e2e_tmux new-session -d -s small -x 70 -y 20 \
  "env TERM=tmux-256color LANG=C.UTF-8 $(printf %q "$VELA") --sim 2>'$E2E_TMP/small.err'; \
   echo \$? >'$E2E_TMP/small.status'; sleep 600"
for ((i = 0; i < 100; i++)); do [[ -s "$E2E_TMP/small.status" ]] && break; sleep 0.05; done
[[ "$(cat "$E2E_TMP/small.status")" == 2 ]] || fail "small terminal: status not 2"
grep -q "80 x 25" "$E2E_TMP/small.err" || fail "small terminal: $(cat "$E2E_TMP/small.err")"

# A port that cannot be opened (given by --port or by VELA_PORT): a sentence naming the
# device, status 2. No real serial device is touched: the path does not exist.
e2e_tmux new-session -d -s noport -x 80 -y 25 \
  "env TERM=tmux-256color LANG=C.UTF-8 $(printf %q "$VELA") --port /dev/vela-e2e-none \
   2>'$E2E_TMP/port.err'; echo \$? >'$E2E_TMP/port.status'; \
   env VELA_PORT=/dev/vela-e2e-env TERM=tmux-256color $(printf %q "$VELA") \
   2>'$E2E_TMP/env.err'; echo \$? >'$E2E_TMP/env.status'; sleep 600"
for ((i = 0; i < 100; i++)); do [[ -s "$E2E_TMP/env.status" ]] && break; sleep 0.05; done
[[ "$(cat "$E2E_TMP/port.status")" == 2 ]] || fail "missing port: status not 2"
grep -q "/dev/vela-e2e-none" "$E2E_TMP/port.err" || fail "missing port: $(cat "$E2E_TMP/port.err")"
[[ "$(cat "$E2E_TMP/env.status")" == 2 ]] || fail "missing VELA_PORT: status not 2"
grep -q "/dev/vela-e2e-env" "$E2E_TMP/env.err" || fail "VELA_PORT: $(cat "$E2E_TMP/env.err")"

# Shrinking the window during the run shows the notice; keys are still read, and growing it
# back repaints the screen.
vela_start --sim
sleep 0.5
e2e_tmux resize-window -t "$E2E_SESSION" -x 60 -y 20
vela_wait_text "trop petite" 5
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
for ((i = 0; i < 100; i++)); do
  vela_screen | grep -q "trop petite" || break
  sleep 0.05
done
vela_screen | grep -q "trop petite" && fail "the notice stayed after the window grew back"
e2e_tmux resize-window -t "$E2E_SESSION" -x 60 -y 20
vela_wait_text "trop petite" 5
vela_keys q
status=$(vela_wait_exit 10)
[[ "$status" == 0 ]] || fail "quit while the window was small: status $status"

# SIGHUP (the terminal went away) ends the run with 128 + 1.
e2e_tmux kill-session -t "$E2E_SESSION"
rm -f "$E2E_TMP/status" "$E2E_TMP/pid"
vela_start --sim
sleep 0.5
kill -HUP "$(vela_pid)"
status=$(vela_wait_exit 10)
[[ "$status" == 129 ]] || fail "SIGHUP gave status $status"
echo "PASS"
