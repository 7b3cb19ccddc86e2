#!/usr/bin/env bash
# The station on the air as itself, from a configuration file: its call in the 'M' label and in
# the messages of 'M', 'T', 'D' and 'B', the keying of 'M' with the rhythm of that text, the time
# in UTC whatever the zone, and a refused file with its line and status 2.
source "$(dirname "$0")/lib.sh" "$1"

# A bad file never starts the station: one sentence with the file, the line and the key.
check_refused() {
  local text=$1 want=$2 status=0
  printf '%b' "$text" >"$E2E_TMP/bad.conf"
  "$VELA" --config "$E2E_TMP/bad.conf" --sim </dev/null >/dev/null 2>"$E2E_TMP/refused" || status=$?
  [[ $status == 2 ]] || fail "« $text » gave status $status"
  [[ $(wc -l <"$E2E_TMP/refused") == 1 ]] || fail "more than one line for « $text »"
  grep -qF -- "$E2E_TMP/bad.conf, $want" "$E2E_TMP/refused" ||
    fail "« $text »: $(cat "$E2E_TMP/refused")"
}
check_refused 'call = F6ABC\nlocator JN18DU\n' "ligne 2 : ce n'est pas une ligne"
check_refused '# mon indicatif\ncall = F6#ABC\n' "ligne 2, clé « call » : call « F6#ABC »"
check_refused 'call = F6ABC\ncal = F6ABC\n' "ligne 2, clé « cal » : « cal » n'est pas un réglage"
check_refused 'call = F6ABC\nplayback = mp3\n' "ligne 2, clé « playback » : playback « mp3 » inconnu"
# The same value refused on the command line: one sentence, status 2.
status=0
"$VELA" --sim --playback mp3 </dev/null >/dev/null 2>"$E2E_TMP/refused" || status=$?
[[ $status == 2 ]] || fail "--playback mp3 gave status $status"
[[ $(wc -l <"$E2E_TMP/refused") == 1 ]] || fail "more than one line for --playback mp3"
grep -qF "playback « mp3 » inconnu" "$E2E_TMP/refused" || fail "--playback mp3: $(cat "$E2E_TMP/refused")"

wait_menu() {
  local i first second
  for ((i = 0; i < 200; i++)); do
    first=$(vela_screen | sed -n 4p)
    sleep 0.1
    second=$(vela_screen | sed -n 4p)
    [[ "$first" != "$second" ]] && return 0
  done
  fail "the menu did not come back"
}

cat >"$E2E_TMP/vela.conf" <<'CONF'
# The station
call = F6ABC
square = JN
qra = JN18D
locator = JN18DU
clock = utc
playback = audio
CONF
# Far from UTC, written out so that no zone database is needed.
export TZ=XST-9:30
vela_start --sim --config "$E2E_TMP/vela.conf" --trace-keying "$E2E_TMP/trace"
vela_wait_text "M) MS CQF6ABC" 10
wait_menu
utc=$(date -u +%H:%M)
shown=$(vela_screen | sed -n 4p | sed -E 's/.*Heure=([0-9]{2}:[0-9]{2}).*/\1/')
later=$(date -u +%H:%M)
[[ "$shown" == "$utc" || "$shown" == "$later" ]] || fail "clock shows $shown, UTC is $utc"
# The title row: the banner, then at most the clock's warning (this machine's clock may or may
# not be synchronised).
[[ "$(vela_screen | sed -n 2p)" =~ ^║\ {6}VELA\ V3\.0,\ 10-12-95\ +(horloge\ [^║]+)?║$ ]] ||
  fail "title row: $(vela_screen | sed -n 2p)"

vela_keys m
vela_wait_text "MSG=CQF6ABC" 10
sleep 3 # several sendings of 'M', back to back
for key in t d b; do
  vela_keys Space
  wait_menu
  vela_keys "$key"
  case $key in
  t) want="MSG=TEST F6ABC F6ABC TEST K" ;;
  d) want="MSG=CQ DX F6ABC F6ABC/JN CQ DX F6ABC F6ABC/JN CQ DX F6ABC F6ABC/JN +DX K" ;;
  b) want="MSG=F6ABC BEACON F6ABC BEACON IN JN18D/JN18DU EEEEEE" ;;
  esac
  vela_wait_text "$want" 10
done
vela_keys Space
wait_menu
vela_keys q
status=$(vela_wait_exit 10)
[[ "$status" == 0 ]] || fail "quit key gave status $status"

# The sendings of 'M' read back from the trace's key-down and key-up edges (bit 0 of the value),
# up to the first mark of the slower messages after it. The dot is the lower quartile of the
# marks (CQF6ABC has 16 dots and 11 dashes); a mark under 2 dot-lengths is a dot, over it a
# dash; a gap over 2.5 dot-lengths ends a character, over 5.5 a sending. A run without
# real-time priority on a busy machine may move an edge by a few milliseconds, so the pattern is
# read with those margins, and one sending of the run must give the whole text.
sendings=$(awk '
  { t = $1 + 0; down = index("13579bdf", tolower(substr($2, 2, 1))) > 0 }
  down && !was { if (n) d[++n] = t - since; since = t; started = 1 }
  !down && was { if (t - since > 60e6) exit; d[++n] = t - since; since = t }
  { was = down }
  END {
    k = 0
    for (i = 1; i <= n; i += 2) m[++k] = d[i]
    for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (m[j] < m[i]) { x = m[i]; m[i] = m[j]; m[j] = x }
    dot = m[int(k / 4) + 1]
    line = ""
    for (i = 1; i <= n; i += 2) {
      line = line (d[i] < 2 * dot ? "." : "-")
      if (i + 1 > n) break
      g = d[i + 1] / dot
      if (g > 5.5) { print line; line = "" } else if (g > 2.5) line = line " "
    }
    if (line != "") print line
  }' "$E2E_TMP/trace")
# The text of 'M': CQ and the configured call.
want="-.-. --.- ..-. -.... .- -... -.-."
grep -qxF -- "$want" <<<"$sendings" || fail "keying of 'M' is not CQF6ABC ($want): $sendings"
echo "PASS"
