#!/usr/bin/env bash
# A sound file as the receive line (--rx wav:FILE): when it has played to its end the title row
# says so while the station runs, beside the banner, and the station goes on until quit.
source "$(dirname "$0")/lib.sh" "$1"

# Four seconds of a quiet 1 kHz square wave, 8000 Hz, 16-bit mono: the header written by hand
# (no sound tool needed), the data a repeated pattern of four high and four low samples. The
# file outlasts the start-up calibration, so its end comes while the station waits at the menu
# and only the live pass can show it.
wav="$E2E_TMP/four_seconds.wav"
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }
frames=32000
bytes=$((frames * 2))
{
  printf 'RIFF'
  le32 $((36 + bytes))
  printf 'WAVEfmt '
  le32 16
  printf '\x01\x00\x01\x00' # PCM, one channel
  le32 8000
  le32 16000
  printf '\x02\x00\x10\x00' # two bytes a frame, 16 bits
  printf 'data'
  le32 "$bytes"
  for ((i = 0; i < frames / 8; i++)); do
    printf '\x00\x04\x00\x04\x00\x04\x00\x04\x00\xfc\x00\xfc\x00\xfc\x00\xfc'
  done
} >"$wav"
(($(stat -c %s "$wav") == 44 + bytes)) || fail "the test file has $(stat -c %s "$wav") bytes"

vela_start --rx "wav:$wav"
vela_wait_text "Vitesse TX" 10
vela_screen | sed -n 2p | grep -qF "fin du fichier" && fail "the end shown before the file played"
# Calibration, then four seconds of sound: the notice comes without a key.
vela_wait_text "fin du fichier" 20
row2=$(vela_screen | sed -n 2p)
[[ "$row2" == "║      VELA V3.0, 10-12-95 "* ]] || fail "the banner was overwritten: «$row2»"
# In the free cells, ending in the last cell inside the frame (the clock's warning, when the
# machine's clock is doubtful, follows it there).
[[ "$row2" =~ fin\ du\ fichier(\ \ horloge.*)?║$ ]] || fail "the notice is out of place: «$row2»"
# The rest of the screen is the station's as before.
vela_wait_text "Q) Quitter" 2

status=$(vela_quit)
[[ "$status" == 0 ]] || fail "quit gave status $status"
echo "PASS"
