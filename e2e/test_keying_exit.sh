#!/usr/bin/env bash
# The keying line when a run ends in the middle of a sending: every terminating signal and the
# pane closed each end the process with its status, the terminal restored and the key up; a
# station stopped (SIGSTOP) in a mark has its key put up by the guard within the limit, and one
# killed (SIGKILL) in a mark at once; a trace
# pipe whose reader goes away is reported, not fatal; the window shrunk and grown back during a
# sending changes nothing on the line.
source "$(dirname "$0")/lib.sh" "$1"

TRACE="$E2E_TMP/trace"

# The trace holds one line per change of the keying register: "<ns> <hex value>".
key_downs() {
  local n=0 when value
  if [[ -f "$TRACE" ]]; then
    while read -r when value; do
      if (((16#$value & 1) == 1)); then n=$((n + 1)); fi
    done <"$TRACE"
  fi
  echo "$n"
}
last_value() { tail -n 1 "$TRACE" | cut -d' ' -f2; }
last_time() { tail -n 1 "$TRACE" | cut -d' ' -f1; }
check_key_up() {
  local v
  v=$(last_value)
  [[ -n "$v" ]] || fail "$1: empty keying trace"
  (((16#$v & 1) == 0)) || fail "$1: the key was left down (last value written $v)"
}

# wait_key_downs N: waits until the trace shows at least N key-downs.
wait_key_downs() {
  local i
  for ((i = 0; i < 400; i++)); do
    (($(key_downs) >= $1)) && return 0
    sleep 0.05
  done
  fail "no sending: $(key_downs) key-downs in the trace"
}

# wait_value HEX: waits until the last value written is HEX (0a: capture armed by the menu).
wait_value() {
  local i
  for ((i = 0; i < 400; i++)); do
    [[ "$(last_value)" == "$1" ]] && return 0
    sleep 0.05
  done
  fail "the keying line never showed $1 (last $(last_value))"
}

# start_sending: a new run with a trace; 'M' sends the MS CQ again and again.
start_sending() {
  e2e_tmux kill-session -t "$E2E_SESSION" 2>/dev/null || true
  rm -f "$E2E_TMP/status" "$E2E_TMP/pid" "$TRACE"
  vela_start --sim --trace-keying "$TRACE"
  vela_wait_text "Vitesse TX" 10
  vela_wait_text " nb=" 10
  vela_keys M
  wait_key_downs 3
}

gone() { ! kill -0 "$1" 2>/dev/null; }


for signal in TERM HUP QUIT USR1 USR2 ALRM; do
  start_sending
  pid=$(vela_pid)
  kill -"$signal" "$pid"
  status=$(vela_wait_exit 10)
  want=$((128 + $(kill -l "$signal")))
  [[ "$status" == "$want" ]] || fail "SIG$signal during a sending: status $status, not $want"
  gone "$pid" || fail "SIG$signal: the process is still there"
  check_key_up "SIG$signal"
  [[ "$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{alternate_on}')" == 0 ]] ||
    fail "SIG$signal: the pane was left on the alternate screen"
  grep -q "signal SIG$signal" "$E2E_TMP/stderr" || fail "SIG$signal: no sentence"
done

# SIGSTOP at a key-down: the whole station is stopped, its watchdog too; the guard puts the key
# up once the key-down outlasts its limit (the longest dash at the MS speed, 18 ms, plus
# 0.5 s), then the station resumes and quits normally.
start_sending
pid=$(vela_pid)
stopped=0
for ((try = 0; try < 50 && !stopped; try++)); do
  while [[ "$(last_value)" != 09 ]]; do sleep 0.001; done
  kill -STOP "$pid"
  # The key may have gone up between the look and the stop: then try again.
  if [[ "$(last_value)" == 09 ]]; then stopped=1; else kill -CONT "$pid"; fi
done
((stopped)) || fail "SIGSTOP never landed in a key-down"
down_at=$(last_time)
sleep 3
v=$(last_value)
up_at=$(last_time)
kill -CONT "$pid"
(((16#$v & 1) == 0)) || fail "SIGSTOP in a key-down: the key stayed down for 3 s"
held_ms=$(((up_at - down_at) / 1000000))
((held_ms <= 518 + 250)) || fail "SIGSTOP in a key-down: key up only after $held_ms ms"
sleep 0.5
vela_keys x
wait_value 0a
status=$(vela_quit)
[[ "$status" == 0 ]] || fail "quit after SIGSTOP and SIGCONT: status $status"
check_key_up "quit after SIGSTOP"
grep -q "le garde a relâché l'émetteur" "$E2E_TMP/stderr" || fail "SIGSTOP: no sentence"

# SIGKILL at a key-down: nothing of the station runs any more; the guard sees it end with the
# key down, drops the line (its key-up line ends the trace) and says so.
start_sending
pid=$(vela_pid)
while [[ "$(last_value)" != 09 ]]; do sleep 0.001; done
kill -KILL "$pid"
status=$(vela_wait_exit 10)
[[ "$status" == 137 ]] || fail "SIGKILL during a sending: status $status"
for ((i = 0; i < 100; i++)); do
  [[ "$(last_value)" != 09 ]] && break
  sleep 0.05
done
check_key_up "SIGKILL"
grep -q "la station s'est arrêtée clé baissée" "$E2E_TMP/stderr" || fail "SIGKILL: no sentence"

# A trace pipe whose reader goes away during the sending: the station goes on (no SIGPIPE
# death, status 141 before), and says after the run that trace lines were lost.
e2e_tmux kill-session -t "$E2E_SESSION" 2>/dev/null || true
rm -f "$E2E_TMP/status" "$E2E_TMP/pid"
mkfifo "$E2E_TMP/fifo"
head -c 300 "$E2E_TMP/fifo" >"$E2E_TMP/fifo-copy" &
reader=$!
vela_start --sim --trace-keying "$E2E_TMP/fifo"
vela_wait_text "Vitesse TX" 10
vela_wait_text " nb=" 10
vela_keys M
wait "$reader"
sleep 1
[[ ! -s "$E2E_TMP/status" ]] || fail "the trace reader's exit ended the run: $(cat "$E2E_TMP/status")"
vela_keys x
status=$(vela_quit)
[[ "$status" == 0 ]] || fail "quit after the trace reader left: status $status"
grep -q "perdue" "$E2E_TMP/stderr" || fail "trace reader gone: no sentence about the lost lines"

# The window shrunk below 80 x 25 and grown back in the middle of a sending: the sending goes
# on, then 'Q' ends the run normally with the key up.
start_sending
e2e_tmux resize-window -t "$E2E_SESSION" -x 60 -y 20
vela_wait_text "trop petite" 5
before=$(key_downs)
wait_key_downs $((before + 3))
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
vela_wait_text "Vitesse TX" 5
# A key cuts the repeated sending and is discarded; the menu then reads the quit key.
vela_keys x
wait_value 0a
vela_keys q
status=$(vela_wait_exit 10)
[[ "$status" == 0 ]] || fail "quit after the resize: status $status"
check_key_up "quit after a resize"

# The pane closed under it: the terminal goes away. A wrapper of our own ignores the hangup's
# SIGHUP, so that it outlives vela and records the status.
e2e_tmux kill-session -t "$E2E_SESSION" 2>/dev/null || true
rm -f "$E2E_TMP/status" "$E2E_TMP/pid" "$TRACE"
cat >"$E2E_TMP/closing.sh" <<CLOSING
trap 'true' HUP
sh -c 'echo \$\$ > "$E2E_TMP/pid"; exec env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 \
  "$VELA" --sim --trace-keying "$TRACE"' 2>"$E2E_TMP/stderr"
echo \$? > "$E2E_TMP/status.tmp" && mv "$E2E_TMP/status.tmp" "$E2E_TMP/status"
CLOSING
e2e_tmux new-session -d -s "$E2E_SESSION" -x 80 -y 25 "bash '$E2E_TMP/closing.sh'"
vela_wait_text "Vitesse TX" 10
vela_wait_text " nb=" 10
vela_keys M
wait_key_downs 3
pid=$(vela_pid)
e2e_tmux kill-pane -t "$E2E_SESSION"
status=$(vela_wait_exit 10)
# The kernel hangs the terminal up: vela sees either the end of its input (3) or, when the
# session leader passes the SIGHUP on, the signal (129). Both say the terminal went away.
[[ "$status" == 3 || "$status" == 129 ]] || fail "pane closed during a sending: status $status"
grep -q "terminal a été fermé\|SIGHUP" "$E2E_TMP/stderr" || fail "pane closed: no sentence"
gone "$pid" || fail "pane closed: the process is still there"
check_key_up "pane closed"
echo "PASS"
