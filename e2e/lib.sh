# End-to-end helpers: run vela in a private tmux server at 80 x 25, send keys, read the screen
# back (with colours), compare it with an expected picture, and collect the exit status.
# Usage in a test: source "$(dirname "$0")/lib.sh" "$1"   ($1: the vela binary)
set -euo pipefail

VELA=$(readlink -f "${1:?usage: $0 path/to/vela}")
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export LC_ALL=C.UTF-8 # bash compares screen text character by character
E2E_TMP=$(mktemp -d /tmp/vela-e2e.XXXXXX)
E2E_SOCKET="vela-e2e-$$-$RANDOM"
E2E_SESSION="vela$$"

# exit-empty off: a test that ends its session and starts another does not race the server's exit.
printf 'set -g status off\nset -g escape-time 0\nset -s exit-empty off\n' >"$E2E_TMP/tmux.conf"

e2e_tmux() { tmux -L "$E2E_SOCKET" -f "$E2E_TMP/tmux.conf" "$@"; }

e2e_cleanup() {
  e2e_tmux kill-server 2>/dev/null || true
  # The server may leave its socket file behind.
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$E2E_SOCKET"
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [[ -s "$E2E_TMP/stderr" ]]; then
    echo "--- vela stderr:" >&2
    cat "$E2E_TMP/stderr" >&2
  fi
  exit 1
}

# vela_start [ARG...]: starts vela with these arguments in the session (TERM tmux-256color,
# UTF-8, the station's data in $E2E_TMP/data). Its pid goes to $E2E_TMP/pid, its stderr to
# $E2E_TMP/stderr, its exit status to $E2E_TMP/status; the pane stays open afterwards so the last
# screen can be read. When E2E_BEFORE is set, that shell command runs in the pane first (text
# already on the terminal).
vela_start() {
  local args
  printf -v args '%q ' "$VELA" "$@"
  cat >"$E2E_TMP/inner.sh" <<INNER
echo \$\$ > '$E2E_TMP/pid'
exec env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 XDG_DATA_HOME='$E2E_TMP/data' $args
INNER
  cat >"$E2E_TMP/run.sh" <<RUN
${E2E_BEFORE:-}
sh '$E2E_TMP/inner.sh' 2> '$E2E_TMP/stderr'
echo \$? > '$E2E_TMP/status.tmp' && mv '$E2E_TMP/status.tmp' '$E2E_TMP/status'
exec sleep 600
RUN
  e2e_tmux new-session -d -s "$E2E_SESSION" -x 80 -y 25 "sh '$E2E_TMP/run.sh'"
  local i
  for ((i = 0; i < 100; i++)); do
    [[ -s "$E2E_TMP/pid" ]] && return 0
    sleep 0.05
  done
  fail "vela did not start"
}

vela_pid() { cat "$E2E_TMP/pid"; }

# vela_keys KEY...: tmux send-keys (key names such as Enter, Escape, S-Left, or text).
vela_keys() { e2e_tmux send-keys -t "$E2E_SESSION" "$@"; }

# The screen as text (25 rows, trailing blanks kept), and with colour sequences.
vela_screen() { e2e_tmux capture-pane -p -N -t "$E2E_SESSION"; }
vela_screen_colours() { e2e_tmux capture-pane -p -N -e -t "$E2E_SESSION"; }

# vela_wait_text TEXT [SECONDS]: waits until TEXT is on the screen.
vela_wait_text() {
  local text=$1 limit=${2:-10} i
  for ((i = 0; i < limit * 20; i++)); do
    vela_screen | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  vela_screen >&2
  fail "« $text » did not appear on the screen within ${limit} s"
}

# vela_quit: presses q until the run ends (a press that reaches the transmit cycle only cuts
# it), then prints the exit status as vela_wait_exit does.
vela_quit() {
  local try i
  for ((try = 0; try < 5; try++)); do
    vela_keys q
    for ((i = 0; i < 40; i++)); do
      [[ -s "$E2E_TMP/status" ]] && break 2
      sleep 0.05
    done
  done
  vela_wait_exit 10
}

# vela_wait_exit [SECONDS]: waits for vela to end and prints its exit status.
vela_wait_exit() {
  local limit=${1:-10} i
  for ((i = 0; i < limit * 20; i++)); do
    if [[ -s "$E2E_TMP/status" ]]; then
      cat "$E2E_TMP/status"
      return 0
    fi
    sleep 0.05
  done
  fail "vela did not end within ${limit} s"
}

# vela_compare_screen EXPECTED_FILE: the screen must match the picture row by row, where a
# '~' in the picture stands for any character (a clock, a date, the pings read). Prints the
# differing rows.
vela_compare_screen() {
  local expected_file=$1
  local -a want got
  mapfile -t want <"$expected_file"
  mapfile -t got < <(vela_screen)
  local row bad=0 col w g
  for ((row = 0; row < 25; row++)); do
    w=${want[row]-}
    g=${got[row]-}
    while ((${#g} < 80)); do g+=" "; done
    while ((${#w} < 80)); do w+=" "; done
    for ((col = 0; col < 80; col++)); do
      if [[ "${w:col:1}" != "~" && "${w:col:1}" != "${g:col:1}" ]]; then
        printf 'row %2d col %2d: want «%s»\n               got  «%s»\n' \
          $((row + 1)) $((col + 1)) "$w" "$g" >&2
        bad=1
        break
      fi
    done
  done
  ((bad == 0)) || fail "the screen differs from $expected_file"
}

# vela_check_colours FG BG: every colour set on the screen is the foreground FG and the
# background BG (SGR parameters, e.g. 93 and 44: bright yellow on blue), set before the first
# character. Accepts bold + 33 for a bright yellow on eight-colour terminals.
vela_check_colours() {
  local want_fg=$1 want_bg=$2 capture seq params p fg_seen=0 bg_seen=0
  capture=$(vela_screen_colours)
  [[ "$capture" == $'\e['* ]] || fail "the screen does not begin with its colours"
  while read -r seq; do
    params=${seq#$'\e['}
    params=${params%m}
    IFS=';' read -ra parts <<<"$params"
    for p in "${parts[@]}"; do
      case $p in
      "$want_fg") fg_seen=1 ;;
      "$want_bg") bg_seen=1 ;;
      1) ;; # bold: the bright half of the eight colours
      33) [[ $want_fg == 93 ]] && fg_seen=1 || fail "unexpected colour ${seq@Q}" ;;
      *) fail "unexpected colour or attribute ${seq@Q} on the screen" ;;
      esac
    done
  done < <(grep -o $'\e\[[0-9;]*m' <<<"$capture" | sort -u)
  ((fg_seen && bg_seen)) || fail "colours $want_fg on $want_bg not found on the screen"
}
