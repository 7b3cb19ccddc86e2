#!/usr/bin/env bash
# Every prompt fed what an operator should not type: text far over the buffer, control
# characters, bytes that are not UTF-8, numbers out of range and words that are not numbers.
# The station takes what fits, asks again where it must, and stays whole to the quit key.
source "$(dirname "$0")/lib.sh" "$1"

export VELA_DIR="$E2E_TMP/station"
mkdir -p "$VELA_DIR"
printf 'F1ABC JN18AA\nQQ0QQ JN00AA\n' >"$VELA_DIR/VELA.DTB"

long=$(printf 'ABCDEFGHIJ%.0s' {1..30}) # 300 characters

# junk: control characters, then bytes that are no UTF-8 (a lone continuation byte, a cut
# sequence, 0xFF), then an Escape sequence the decoder does not know.
junk() {
  vela_keys C-a C-b C-e C-g Tab C-k C-u C-w
  vela_keys -H 80 c3 ff fe e2 82 41
  vela_keys Escape "[99~"
}

# menu_key KEY TEXT: presses KEY at the menu until TEXT shows. A key pressed during a sending
# only cuts it and is discarded (the menu then waits), so it may take a second press.
menu_key() {
  local try i
  for ((try = 0; try < 5; try++)); do
    vela_keys "$1"
    for ((i = 0; i < 60; i++)); do
      vela_screen | grep -qF -- "$2" && return 0
      sleep 0.05
    done
  done
  vela_screen >&2
  fail "key $1 never brought « $2 »"
}

vela_start --sim
vela_wait_text "Vitesse TX" 10
vela_wait_text " nb=" 10

# 'F': the message prompt keeps 99 characters of a 300-character line.
menu_key f "MESSAGE NORMAL SANS REPETITION ="
junk
vela_keys -l "$long"
vela_keys Enter
# The status line gives the message length: the line was cut to the message's 99 characters.
vela_wait_text "LgMsg=099" 5

# 'S': a search text over the line's 127 characters, with a leading '-' and a command
# substitution: refused, and never seen by a shell.
menu_key s "INDICATIF ou LOCATOR"
junk
vela_keys -l -- "-\$(touch $E2E_TMP/owned);*$long"
vela_keys Enter
vela_wait_text "Texte trop long" 5
vela_wait_text "FIN : APPUYER SUR UNE TOUCHE POUR CONTINUER" 5
vela_keys x
vela_wait_text "Vitesse TX" 5
[[ ! -e "$E2E_TMP/owned" ]] || fail "the search text reached a shell"
menu_key s "INDICATIF ou LOCATOR"
vela_keys -l "JN18"
vela_keys Enter
vela_wait_text "F1ABC JN18AA" 5
vela_keys x
vela_wait_text "Vitesse TX" 5

# 'Y': a 300-character line is past the 127 a line holds: refused with a sentence, never run
# cut; the search text above was refused the same way.
menu_key y "COMMANDE DOS ="
vela_keys -l "touch $E2E_TMP/cut-$long"
vela_keys Enter
vela_wait_text "Ligne trop longue (127 caractères au plus) : commande non lancée." 5
vela_wait_text "FIN : APPUYER" 5
compgen -G "$E2E_TMP/cut-*" >/dev/null && fail "an over-long command line ran cut"
vela_keys x
vela_wait_text "Vitesse TX" 5

# 'P': the period dialog ignores every key but '0' to '6'; each start-time field asks again
# for anything out of range or not a number, then takes a good value.
menu_key p "10 secondes"
junk
vela_keys 9 x -H e9
vela_keys 6
vela_wait_text "Heure de d" 5
for bad in "abc" "99999" "-1" "24" "$long" "+" "--5"; do
  vela_keys -l -- "$bad"
  vela_keys Enter
  vela_wait_text "Heure de d" 5
done
junk
vela_keys Enter
vela_keys -l "10"
vela_keys Enter
vela_wait_text "Minute de d" 5
# The date line shows the start as far as it is entered: the hour is the good value.
vela_wait_text "part=10:" 5
vela_keys -l "60"
vela_keys Enter
vela_wait_text "Minute de d" 5
vela_keys -l "0"
vela_keys Enter
vela_wait_text "Seconde de d" 5
vela_keys -l "0"
vela_keys Enter
# The schedule is set (a start far back rolls on to the current window).
vela_wait_text "per=1 db=1" 5
vela_wait_text "e=6" 5

# Still one station: the quit key ends it as usual (again if the first press only reached the
# transmit cycle).
status=$(vela_quit)
[[ "$status" == 0 ]] || fail "quit after the bad input: status $status"
echo "PASS"
