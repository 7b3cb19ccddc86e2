#!/usr/bin/env bash
# The station installed by `cmake --install` into a fresh prefix and run by a user with an empty
# home and a minimal environment: --help, -V, the manual page without warnings, and key 'W'
# showing the installed help file.
source "$(dirname "$0")/lib.sh" "$1"

build_dir=$(dirname "$VELA")
prefix="$E2E_TMP/prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
for f in bin/vela share/vela/VELA.HLP share/man/man1/vela.1; do
  [[ -e "$prefix/$f" ]] || fail "$f is not installed"
done

home="$E2E_TMP/home"
mkdir -p "$home"
minimal=(env -i "HOME=$home" PATH=/usr/bin:/bin LANG=C.UTF-8)
help=$("${minimal[@]}" "$prefix/bin/vela" --help) || fail "vela --help failed"
for word in --port --rx --tx --analyse --version VELA_PORT VELA_DIR "Codes de sortie"; do
  grep -qF -- "$word" <<<"$help" || fail "vela --help does not name $word"
done
[[ "$("${minimal[@]}" "$prefix/bin/vela" -V)" == "VELA "* ]] || fail "vela -V"

warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/vela.1" 2>&1 >/dev/null)
[[ -z "$warnings" ]] || fail "the installed manual page has warnings: $warnings"

# 'W' in a terminal: the help text comes from the installed share/vela.
first_line=$(head -n 1 "$prefix/share/vela/VELA.HLP" | cut -c 1-40)
VELA=/usr/bin/env
vela_start -i "HOME=$home" PATH=/usr/bin:/bin TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 \
  "$prefix/bin/vela" --sim
vela_wait_text "Vitesse TX" 10
vela_keys w
vela_wait_text "$first_line" 5
vela_keys q
vela_wait_text "FIN : APPUYER SUR UNE TOUCHE POUR CONTINUER" 10
vela_keys x
vela_wait_text "Vitesse TX" 5
vela_keys q
status=$(vela_wait_exit 10)
[[ "$status" == 0 ]] || fail "quit gave status $status"
echo "PASS"
