#!/usr/bin/env bash
# Handing the terminal to a command ('Y'): the command's output on the normal screen, the
# closing line, one key, then the station's screen back in full.
source "$(dirname "$0")/lib.sh" "$1"

alternate() { e2e_tmux display-message -p -t "$E2E_SESSION" '#{alternate_on}'; }

vela_start --sim
vela_wait_text "Vitesse TX" 10
[[ "$(alternate)" == 1 ]] || fail "the station does not run on the alternate screen"

vela_keys y
vela_wait_text "COMMANDE DOS =" 5
vela_keys "printf 'vela%s\n' shell-ok" Enter
vela_wait_text "velashell-ok" 5
vela_wait_text "FIN : APPUYER SUR UNE TOUCHE POUR CONTINUER" 5
[[ "$(alternate)" == 0 ]] || fail "the command did not get the normal screen"

vela_keys x
vela_wait_text "Vitesse TX" 5
[[ "$(alternate)" == 1 ]] || fail "the station did not take its screen back"
vela_screen | grep -q "velashell-ok" && fail "the command's output stayed on the station's screen"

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
