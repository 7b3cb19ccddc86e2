#!/usr/bin/env bash
# What was received is saved: a freeze ('&') in a simulated run leaves, in the recordings folder,
# the sound (read back by --analyse), the capture's text file and the pictures of its pings;
# with --record periods the reception is streamed as it comes and the pings log names the
# recording of each ping; a bad setting is refused with status 2 before the terminal is taken.
source "$(dirname "$0")/lib.sh" "$1"

out=$("$VELA" --record sometimes 2>&1) && fail "--record sometimes accepted"
grep -q "record « sometimes » inconnu" <<<"$out" || fail "no sentence for --record: $out"
status=0
out=$("$VELA" --sim --recordings_dir /proc/vela 2>&1) || status=$?
((status == 2)) || fail "an unwritable recordings folder gave status $status"
grep -q "dossier des enregistrements /proc/vela inutilisable" <<<"$out" ||
  fail "no sentence for the recordings folder: $out"

vela_start --sim
vela_wait_text "Vitesse TX" 10
# Some sky first, so that the recording holds pings.
for ((i = 0; i < 1800; i++)); do
  grep -q "QQ" "$E2E_TMP/data/vela/pings.log" 2>/dev/null && break
  sleep 0.05
done
vela_keys '&'
vela_wait_text "nbt=" 10

folder="$E2E_TMP/data/vela/recordings"
sound=""
for ((i = 0; i < 200; i++)); do
  sound=$(ls "$folder"/*.flac 2>/dev/null | head -n 1)
  [[ -n "$sound" && -s "${sound%.flac}.txt" ]] && break
  sleep 0.05
done
[[ -n "$sound" ]] || fail "no recording in $folder after the freeze: $(ls -la "$folder" 2>&1)"
[[ $(basename "$sound") =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{6}Z\.flac$ ]] ||
  fail "recording named $(basename "$sound")"
text="${sound%.flac}.txt"
head -n 1 "$text" | grep -qx "# vela capture 1" || fail "capture file header: $(head -n 3 "$text")"
grep -qx "# cause freeze" "$text" || fail "no cause in $text"
grep -qx "# source sim" "$text" || fail "no source in $text"

vela_keys x
vela_wait_text "Vitesse TX" 10
# The key that stopped the playback is discarded with whatever follows it before the menu
# reads its command, so one q may be lost: vela_quit presses until the run ends.
status=$(vela_quit)
[[ "$status" == 0 ]] || fail "quit gave status $status"
grep -q "vela : 1 enregistrement(s) dans $folder" "$E2E_TMP/stderr" ||
  fail "no word of the recording after the run: $(cat "$E2E_TMP/stderr")"

# The sound reads back, with the pings the capture holds.
report=$("$VELA" --analyse "$sound" --format tsv) || fail "--analyse could not read $sound"
head -n 1 <<<"$report" | grep -q "^start_s" || fail "--analyse gave: $report"
changes=$(grep -c '^[0-9]' "$text")
if ((changes > 0)); then
  (($(wc -l <<<"$report") > 1)) || fail "$changes changes captured but no burst in the sound"
  ls "${sound%.flac}".png >/dev/null 2>&1 || fail "no picture beside $sound"
fi

# Every period saved: while the capture is armed its sound grows in NAME.part.wav, and the pings
# read name NAME.flac in the log's last column.
e2e_tmux kill-session -t "$E2E_SESSION" 2>/dev/null || true
rm -f "$E2E_TMP/status" "$E2E_TMP/pid"
rm -rf "$E2E_TMP/data"
vela_start --sim --record periods --recordings_dir "$E2E_TMP/periods"
vela_wait_text "Vitesse TX" 10
log="$E2E_TMP/data/vela/pings.log"
named=""
for ((i = 0; i < 1800; i++)); do
  named=$(awk -F'\t' '$7 != "-" { print $7 }' "$log" 2>/dev/null | tail -n 1)
  [[ -n "$named" ]] && break
  sleep 0.05
done
[[ "$named" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{6}Z\.flac$ ]] ||
  fail "the pings log names no recording: $(cat "$log" 2>&1)"
part="$E2E_TMP/periods/${named%.flac}.part.wav"
[[ -s "$part" ]] || fail "no stream $part: $(ls -la "$E2E_TMP/periods" 2>&1)"
"$VELA" --analyse "$part" >/dev/null || fail "the stream $part does not read back"
vela_keys q
status=$(vela_wait_exit 10)
[[ "$status" == 0 ]] || fail "quit gave status $status"
echo "PASS"
