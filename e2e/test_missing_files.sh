#!/usr/bin/env bash
# The station's outside files and devices when they are not as expected: the help file and
# the station database missing, unreadable (a directory in their place) or huge, and no sound
# card. Each key shows what went wrong and gives the station back; the run goes on silent.
source "$(dirname "$0")/lib.sh" "$1"

export VELA_DIR="$E2E_TMP/station"
mkdir -p "$VELA_DIR"
# Nothing to fall back on: an empty home, and the program alone in a folder with no share/vela
# beside it.
export HOME="$E2E_TMP/home"
mkdir -p "$HOME" "$E2E_TMP/bin"
cp "$VELA" "$E2E_TMP/bin/vela"
VELA="$E2E_TMP/bin/vela"

# show KEY [SEARCH]: runs the help ('w') or a search ('s' with its text) and waits for the
# closing line; the pager, if it waits, is left with one 'q' (again only if it still waits a
# second later, so that no extra key reaches the closing line).
alternate() { e2e_tmux display-message -p -t "$E2E_SESSION" '#{alternate_on}'; }
show() {
  vela_keys "$1"
  if [[ $1 == s ]]; then
    vela_wait_text "INDICATIF ou LOCATOR" 5
    vela_keys -l "$2"
    vela_keys Enter
  fi
  local i quit_at=-100
  for ((i = 0; i < 300; i++)); do
    vela_screen | grep -qF "FIN : APPUYER SUR UNE TOUCHE POUR CONTINUER" && return 0
    if ((i - quit_at >= 20)) && vela_screen | grep -q -- "--More--\|(END)"; then
      vela_keys q
      quit_at=$i
    fi
    sleep 0.05
  done
  vela_screen >&2
  fail "key $1: the closing line never came"
}

# shown TEXT: TEXT is on the screen or went to the standard error the commands share with vela
# (the terminal, outside these tests).
shown() { { vela_screen; cat "$E2E_TMP/stderr"; } | grep -qF -- "$1"; }

back_to_menu() {
  vela_keys x
  vela_wait_text "Vitesse TX" 5
  local i
  for ((i = 0; i < 100; i++)); do
    [[ "$(alternate)" == 1 ]] && return 0
    sleep 0.05
  done
  fail "the station did not take its screen back"
}

vela_start --sim
vela_wait_text "Vitesse TX" 10
vela_wait_text " nb=" 10

# Missing: the command says so with the file's name.
[[ ! -e "$VELA_DIR/VELA.HLP" && ! -e "$VELA_DIR/VELA.DTB" ]]
show w
shown "VELA.HLP" || fail "missing help file: its name is not shown"
back_to_menu
show s QQ0QQ
shown "VELA.DTB" || fail "missing database: its name is not shown"
back_to_menu

# A directory where the files should be.
mkdir "$VELA_DIR/VELA.HLP" "$VELA_DIR/VELA.DTB"
show w
back_to_menu
show s QQ0QQ
back_to_menu
rmdir "$VELA_DIR/VELA.HLP" "$VELA_DIR/VELA.DTB"

# Huge: 40 MB of help and of database, the call searched for on the very last line.
head -c 40000000 < <(yes "LIGNE D'AIDE AVEC DES ACCENTS : é è à ç") >"$VELA_DIR/VELA.HLP"
{
  head -c 40000000 < <(yes "F9XYZ JN00AA ZZ")
  printf '\nZZ9LAST IO91AA\n'
} >"$VELA_DIR/VELA.DTB"
show w
back_to_menu
show s ZZ9LAST
vela_wait_text "ZZ9LAST IO91AA" 10
back_to_menu

vela_keys q
status=$(vela_wait_exit 10)
[[ "$status" == 0 ]] || fail "quit after the file faults: status $status"

# No sound card on this machine: the station ran silent and says so at the end.
if ! aplay -l 2>/dev/null | grep -q '^card'; then
  grep -q "carte son" "$E2E_TMP/stderr" || fail "no word about the missing sound card"
fi
echo "PASS"
