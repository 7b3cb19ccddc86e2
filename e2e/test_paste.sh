#!/usr/bin/env bash
# A megabyte pasted at every prompt, full of line ends and command keys (send, quit, dee,
# playback, speed): the prompt takes the paste's first line, and nothing of the rest reaches the
# menu: no sending, dee unchanged, no quit, no command run.
source "$(dirname "$0")/lib.sh" "$1"

export VELA_DIR="$E2E_TMP/station"
mkdir -p "$VELA_DIR"
printf 'F1ABC JN18AA\nQQ0QQ JN00AA\n' >"$VELA_DIR/VELA.DTB"
TRACE="$E2E_TMP/trace"

# paste_big FIRST_LINE: pastes FIRST_LINE, a line end, then a megabyte of command keys and line
# ends, marked as a paste (the terminal's bracketed paste, which vela asks for).
paste_big() {
  {
    printf '%s\n' "$1"
    head -c 1048576 < <(yes 'MQOU<>+-&1RCLIY')
  } >"$E2E_TMP/paste"
  e2e_tmux load-buffer -b big "$E2E_TMP/paste"
  e2e_tmux paste-buffer -p -d -b big -t "$E2E_SESSION"
}

key_downs() { grep -c ' 09$' "$TRACE" || true; }

# still_whole WHAT: the run goes on, no sending goes on (a pasted 'M' would start a CQ sent
# again and again), dee is as it was.
still_whole() {
  local before try
  [[ ! -s "$E2E_TMP/status" ]] || fail "$1: the paste ended the run (status $(cat "$E2E_TMP/status"))"
  # A message typed at the prompt is sent once (a few seconds at the normal speed): then the
  # line must rest.
  for ((try = 0; try < 10; try++)); do
    before=$(key_downs)
    sleep 2
    [[ "$(key_downs)" == "$before" ]] && break
  done
  [[ "$(key_downs)" == "$before" ]] || fail "$1: a sending goes on after the paste"
  vela_screen | grep -qF "dee=005" || fail "$1: the paste changed dee"
}

vela_start --sim --trace-keying "$TRACE"
vela_wait_text "Vitesse TX" 10
vela_wait_text " nb=" 10
vela_wait_text "dee=005" 10  # the end of the calibration

# 'F': the message prompt takes the first line only (5 characters), sent once.
vela_keys f
vela_wait_text "MESSAGE NORMAL SANS REPETITION =" 5
paste_big "F1ABC"
vela_wait_text "LgMsg=005" 60
sleep 1
still_whole "message prompt"

# 'S': the search runs on the first line.
vela_keys s
vela_wait_text "INDICATIF ou LOCATOR" 5
paste_big "JN18"
vela_wait_text "FIN : APPUYER SUR UNE TOUCHE POUR CONTINUER" 60
vela_screen | grep -qF "F1ABC JN18AA" || fail "search prompt: the first line was not searched"
vela_keys x
vela_wait_text "Vitesse TX" 5
sleep 1
still_whole "search prompt"

# 'Y': the shell runs the first line, and only it.
vela_keys y
vela_wait_text "COMMANDE DOS =" 5
paste_big "echo first-line-ran"
vela_wait_text "first-line-ran" 60
vela_wait_text "FIN : APPUYER" 5
vela_keys x
vela_wait_text "Vitesse TX" 5
sleep 1
still_whole "command prompt"

# 'P', then the three start-time prompts, each given its value by a paste.
vela_keys p
vela_wait_text "10 secondes" 5
vela_keys 6
vela_wait_text "Heure de d" 5
paste_big "10"
vela_wait_text "Minute de d" 60
paste_big "0"
vela_wait_text "Seconde de d" 60
paste_big "0"
vela_wait_text "per=1 db=1" 60
[[ ! -s "$E2E_TMP/status" ]] || fail "start-time prompts: the paste ended the run"
vela_screen | grep -qF "dee=005" || fail "start-time prompts: the paste changed dee"

status=$(vela_quit)
[[ "$status" == 0 ]] || fail "quit after the pastes: status $status"
echo "PASS"
