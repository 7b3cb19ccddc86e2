#!/usr/bin/env bash
# Handing the terminal to a command ('S', 'Y'), started in a terminal that already held other
# text: each escape shows a cleared screen with its prompt and the line typed, the command's
# output below, then the closing line; the typed text reaches the command in UTF-8, a line
# typed past its limit never runs, and the station's screen comes back in full.
source "$(dirname "$0")/lib.sh" "$1"

alternate() { e2e_tmux display-message -p -t "$E2E_SESSION" '#{alternate_on}'; }
row() { vela_screen | sed -n "$1p" | sed 's/ *$//'; }
# no_old_text: none of the lines the shell printed before vela started is on the screen.
no_old_text() { ! vela_screen | grep -qE '^(1[0-9]|[2-4][0-9]) *$' || fail "$1: the terminal's old text shows"; }

export VELA_DIR="$E2E_TMP/station"
mkdir -p "$VELA_DIR"
printf 'F6ABC JN18YER\nDL1XYZ JO62QM\nG4ABC IO91\n' >"$VELA_DIR/VELA.DTB"

E2E_BEFORE='seq 1 40' vela_start --sim
vela_wait_text "Vitesse TX" 10
[[ "$(alternate)" == 1 ]] || fail "the station does not run on the alternate screen"

vela_keys s
vela_wait_text "INDICATIF ou LOCATOR (complet ou fraction) =" 5
vela_keys J Enter
vela_wait_text "FIN : APPUYER SUR UNE TOUCHE POUR CONTINUER" 5
[[ "$(row 1)" == "INDICATIF ou LOCATOR (complet ou fraction) =J" ]] || fail "row 1 is «$(row 1)»"
[[ "$(row 2)" == "F6ABC JN18YER" && "$(row 3)" == "DL1XYZ JO62QM" ]] ||
  fail "the search results are not under the prompt: «$(row 2)» «$(row 3)»"
[[ "$(row 4)" == "FIN : APPUYER SUR UNE TOUCHE POUR CONTINUER" ]] || fail "row 4 is «$(row 4)»"
no_old_text "search"
vela_keys x
vela_wait_text "Vitesse TX" 5
[[ "$(alternate)" == 1 ]] || fail "the station did not take its screen back"
vela_screen | grep -q "JN18YER" && fail "the command's output stayed on the station's screen"

# Accented text reaches the shell as UTF-8; the second escape shows nothing of the first.
vela_keys y
vela_wait_text "COMMANDE DOS =" 5
vela_keys "printf 'é' >$E2E_TMP/e.txt; echo vela-shell-ok" Enter
vela_wait_text "vela-shell-ok" 5
vela_wait_text "FIN : APPUYER" 5
[[ "$(row 1)" == "COMMANDE DOS =printf 'é' >$E2E_TMP/e.txt; echo vela-shell-ok" ]] ||
  fail "row 1 is «$(row 1)»"
[[ "$(row 2)" == "vela-shell-ok" ]] || fail "row 2 is «$(row 2)»"
vela_screen | grep -q "JN18YER" && fail "the first escape's output shows under the second one"
no_old_text "command"
[[ "$(od -An -tx1 "$E2E_TMP/e.txt" | tr -d ' ')" == "c3a9" ]] ||
  fail "the command received $(od -An -tx1 "$E2E_TMP/e.txt"), not UTF-8 c3 a9"
vela_keys x
vela_wait_text "Vitesse TX" 5

# A long line runs whole; a line typed past the limit (127) never runs, not even cut.
whole="$E2E_TMP/whole-$(printf 'w%.0s' {1..60})"
vela_keys y
vela_wait_text "COMMANDE DOS =" 5
vela_keys "touch $whole" Enter
vela_wait_text "FIN : APPUYER" 5
[[ -e "$whole" ]] || fail "a 60-character path was not taken whole: $(ls "$E2E_TMP")"
vela_keys x
vela_wait_text "Vitesse TX" 5
vela_keys y
vela_wait_text "COMMANDE DOS =" 5
vela_keys "touch $E2E_TMP/cut-$(printf 'c%.0s' {1..130})" Enter
vela_wait_text "Ligne trop longue (127 caractères au plus) : commande non lancée." 5
vela_wait_text "FIN : APPUYER" 5
compgen -G "$E2E_TMP/cut-*" >/dev/null && fail "an over-long line ran cut: $(ls "$E2E_TMP")"
vela_keys x
vela_wait_text "Vitesse TX" 5

# A command that does not exist: a sentence, then the closing line as usual.
vela_keys y
vela_wait_text "COMMANDE DOS =" 5
vela_keys "vela-no-such-command" Enter
vela_wait_text "pas pu être lancée" 5
vela_wait_text "FIN : APPUYER" 5
vela_keys x
vela_wait_text "Vitesse TX" 5

vela_keys q
status=$(vela_wait_exit 10)
[[ "$status" == 0 ]] || fail "quit gave status $status"
echo "PASS"
