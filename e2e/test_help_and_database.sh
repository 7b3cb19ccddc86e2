#!/usr/bin/env bash
# The help file in the pager ('W') and the station database search ('S'), from the directory
# named by VELA_DIR: the search text is looked for as it is typed, never run.
source "$(dirname "$0")/lib.sh" "$1"

export VELA_DIR="$E2E_TMP/station"
mkdir -p "$VELA_DIR"
# A help file shorter than a page: the pager shows it and waits at its end for a key, as on the
# operator's terminal.
printf 'VELA - AIDE (essai)\nW  Aide\n' >"$VELA_DIR/VELA.HLP"
cat >"$VELA_DIR/VELA.DTB" <<'DTB'
F6ABC    JN18DQ  Paris
DL1XYZ   JO62QM  Berlin
ZZ9 ;echo pwned-line
DTB

vela_start --sim
vela_wait_text "Vitesse TX" 10

vela_keys w
vela_wait_text "VELA - AIDE (essai)" 5
vela_wait_text "(END)" 5
vela_keys q
vela_wait_text "FIN : APPUYER SUR UNE TOUCHE POUR CONTINUER" 5
vela_keys x
vela_wait_text "Vitesse TX" 5

vela_keys s
vela_wait_text "INDICATIF ou LOCATOR (complet ou fraction) =" 5
vela_keys "JO62" Enter
vela_wait_text "DL1XYZ   JO62QM  Berlin" 5
vela_screen | grep -q "Paris" && fail "a line without the text was shown"
vela_wait_text "FIN : APPUYER" 5
vela_keys x
vela_wait_text "Vitesse TX" 5

# Shell text in the search is data: the matching line is shown, nothing is echoed.
vela_keys s
vela_wait_text "INDICATIF ou LOCATOR (complet ou fraction) =" 5
vela_keys ";echo pwn" Enter
vela_wait_text "ZZ9 ;echo pwned-line" 5
vela_screen | grep -qx "pwn.*" && fail "the search text ran as a command"
vela_wait_text "FIN : APPUYER" 5
vela_keys x
vela_wait_text "Vitesse TX" 5

vela_keys q
status=$(vela_wait_exit 10)
[[ "$status" == 0 ]] || fail "quit gave status $status"
echo "PASS"
