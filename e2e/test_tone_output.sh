#!/usr/bin/env bash
# The --tx tone as it leaves the program: recorded through an ALSA file device while 'M' keys,
# its pitch and peak level measured from the recording against tone_hz and tone_level_db.
source "$(dirname "$0")/lib.sh" "$1"

WAV="$E2E_TMP/tone.wav"
# ALSA reads ~/.asoundrc: a private HOME gives the run a device that records to a file.
mkdir -p "$E2E_TMP/home"
cat >"$E2E_TMP/home/.asoundrc" <<ASOUND
pcm.tonefile {
  type file
  slave.pcm "null"
  file "$WAV"
  format "wav"
}
ASOUND
printf 'tx = alsa:tonefile\ntone_hz = 740\ntone_level_db = -20\n' >"$E2E_TMP/home/vela.conf"
export HOME="$E2E_TMP/home"
vela_start --sim --config "$E2E_TMP/home/vela.conf"
vela_wait_text "Vitesse TX" 10
sleep 2  # past the start-up calibration
vela_keys m
vela_wait_text "MSG=CQQQ0QQ" 10
sleep 3
vela_keys Space
sleep 1
vela_keys q
status=$(vela_wait_exit 10)
[[ "$status" == 0 ]] || fail "quit gave status $status"
[[ -s "$WAV" ]] || fail "nothing was recorded"

# Mono 16-bit samples after the 44-byte header (the rate at byte 24). The level: the peak. The
# pitch: rising crossings from below to above zero, each counted once the signal has been below
# a tenth of the peak since the last one (the samples of a rise or a fall, near zero, would
# cross it at random), that follow one another within one cycle and a half (inside the marks),
# over the time they span.
rate=$(od -An -tu4 -j24 -N4 "$WAV" | tr -d ' ')
read -r hz db < <(od -An -v -td2 -w2 -j44 "$WAV" | awk -v rate="$rate" '
  { x = $1 + 0; s[n++] = x; if (x > peak) peak = x; if (-x > peak) peak = -x }
  END {
    period = rate / 740
    armed = 0
    for (i = 1; i < n; i++) {
      if (s[i] < -peak / 10) armed = 1
      if (armed && s[i - 1] < 0 && s[i] > 0) {
        t = i - 1 + (-s[i - 1]) / (s[i] - s[i - 1])
        if (seen && t - last < 1.5 * period) { cycles++; span += t - last }
        seen = 1
        last = t
        armed = 0
      }
    }
    printf "%.2f %.2f\n", cycles * rate / span, 20 * log(peak / 32767) / log(10)
  }')
awk -v hz="$hz" 'BEGIN { exit !(hz > 735 && hz < 745) }' || fail "pitch $hz Hz, want 740 ± 5"
awk -v db="$db" 'BEGIN { exit !(db > -21 && db < -19) }' || fail "level $db dBFS, want -20 ± 1"
echo "PASS ($hz Hz, $db dBFS)"
