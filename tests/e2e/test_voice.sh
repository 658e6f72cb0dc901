#!/usr/bin/env bash
# A whole practice by the voice alone, in every interface language, with a
# real X server and real input: guidance set to the voice alone, Enter starts
# the practice, Space ends each hold, the skip button shortens the breathing
# and the recovery, Enter saves after the third round. SDL's disk driver
# keeps what the program played; each phrase due (the round, the hold, the
# recovery breath, letting go, the end) must be found in it where the
# practice reached that moment: after the capture's length just before the
# key or click that led there (or, for a moment the practice reaches by
# itself, the last key before) and by its length just after the log said it
# had. Escape then ends the program. The start-up is checked too: the clips
# are decoded only after the first picture is up.
#
#   test_voice.sh path/to/velumo            every language, side by side
#   test_voice.sh path/to/velumo LANGUAGE   one language (what each of those runs)
if [ $# -lt 2 ]; then
  bin=${1:?usage: test_voice.sh path/to/velumo [language]}
  out=$(mktemp -d "/tmp/velumo-e2e-voice-XXXXXX")
  pids=()
  trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$out"; exit 130' INT TERM
  languages=(en cs de es fr id ja ko pt zh)
  for code in "${languages[@]}"; do
    bash "$0" "$bin" "$code" >"$out/$code.txt" 2>&1 &
    pids+=($!)
  done
  failed=()
  for i in "${!languages[@]}"; do
    wait "${pids[$i]}" || failed+=("${languages[$i]}")
  done
  cat "$out"/*.txt
  rm -rf "$out"
  if [ ${#failed[@]} -gt 0 ]; then
    echo "[test_voice] failed in: ${failed[*]}" >&2
    exit 1
  fi
  echo "[test_voice] passed in all ${#languages[@]} languages"
  exit 0
fi

source "$(dirname "$0")/lib.sh" "$1"
CODE=$2
# shellcheck disable=SC2034 # read by lib.sh's notes
E2E_NAME="test_voice $CODE"
BUILD=$(dirname "$E2E_BIN")
VOICE_FIND=$BUILD/voice_find
VOICE_DIR=$BUILD/generated/assets/voice
CAPTURE=$E2E_TMP/capture.raw
if [ ! -x "$VOICE_FIND" ] || [ ! -f "$VOICE_DIR/$CODE.ogg" ]; then
  e2e_fail "voice_find or the $CODE clips are missing beside $E2E_BIN"; exit 1
fi

# The phrases' numbers in the program's order (src/session/voice.h).
ROUND_FIRST=0 HOLD=13 RECOVERY=14 LET_GO=15 SESSION_END=16
# How much of each phrase is compared: enough to tell the phrases apart, so
# the next key waits this long after a phrase began (not for the whole of it).
REF_MS=300

e2e_write_home_settings speed=12 max_rounds=3 max_breaths=15 pause_seconds=0 sound_volume=60 \
  advanced_session_controls=1 language="$CODE"
printf 'guidance voice\nhold_callouts 1\n' >>"$E2E_DATA/Velu/settings.ini"

SKIP="215 532"

e2e_start_x
e2e_start_app SDL_AUDIODRIVER=disk "SDL_DISKAUDIOFILE=$CAPTURE" VELUMO_FRAME_STATS=1 "VELUMO_LAUNCH_NS=$(date +%s%N)"
e2e_wait_window
e2e_move_window 0 0
e2e_focus
e2e_check "the $CODE clips are decoded" e2e_wait_log "VOICE: clips ready for $CODE" 30

# Start-up: the first picture is up before the device opens and the clips
# are decoded (beside the frames, on a worker).
line_of() { grep -nF -m1 -- "$1" "$E2E_LOG" | cut -d: -f1; }
first=$(line_of "VELU: First frame presented") device=$(line_of "AUDIO: Device open") ready=$(line_of "VOICE: clips ready")
e2e_check "first picture (log line ${first:-none}) before the device (${device:-none}) and the clips (${ready:-none})" \
  test -n "$first" -a -n "$device" -a -n "$ready" -a "${first:-0}" -lt "${device:-0}" -a "${device:-0}" -lt "${ready:-0}"
e2e_check "nothing of the voice logged before the first picture" \
  bash -c '! head -n "$2" "$1" | grep -q "VOICE:"' _ "$E2E_LOG" "${first:-0}"

read -r RATE CHANNELS < <(sed -n 's/.*AUDIO: Device open, \([0-9]*\) Hz, \([0-9]*\) channels.*/\1 \2/p' "$E2E_LOG" | head -n1)
if [ -z "${RATE:-}" ]; then
  e2e_fail "the log does not give the device's format"; exit 1
fi
FRAME_BYTES=$((2 * CHANNELS))
frames() { echo $(($(stat -c %s "$CAPTURE" 2>/dev/null || echo 0) / FRAME_BYTES)); }

# Ten of these run side by side on a small machine: the waits below read the
# log as it grows and nap without starting a process each time round.
exec {NAP_FD}<> <(:)
nap() { read -r -t "$1" -u "$NAP_FD" _ || true; }
exec {LOG_FD}<"$E2E_LOG"
LOG_TEXT="" LOG_PART=""
read_log() {
  local line
  while IFS= read -r line <&"$LOG_FD"; do
    LOG_TEXT+="$LOG_PART$line"$'\n'
    LOG_PART=""
  done
  LOG_PART+=$line
}

# The moments the phrases are due: "PHRASE:LO:HI" in capture frames.
MOMENTS=()
SPOKEN=0 # the capture's length when the last phrase was seen due
KEYED=0  # the capture's length before the last key
# reach TEXT [PHRASE] [LO]: waits for the log line; the phrase was due between
# LO (the capture's length before the key that led there; for a moment the
# practice reaches by itself, the one before the last key) and the
# capture's length once the line is seen.
reach() {
  local text=$1 phrase=${2:-} lo=${3:-$KEYED} seen="" i
  for ((i = 0; i < 600; i++)); do
    read_log
    if [[ $LOG_TEXT == *"$text"* ]]; then seen=$(frames); break; fi
    nap 0.05
  done
  if [ -z "$seen" ]; then
    e2e_fail "never reached: $text"; exit 1
  fi
  [ -n "$phrase" ] || return 0
  MOMENTS+=("$phrase:$lo:$seen")
  SPOKEN=$seen
}
# Before a key: the device has played past the compared piece of the last
# phrase, so the key does not cut it short. Napping as long as the device
# has still to play.
let_it_speak() { wait_audio $((SPOKEN + RATE * (REF_MS + 100) / 1000)); }
# wait_audio FRAME: until the device has played that far.
wait_audio() {
  local until=$1 f i left
  for ((i = 0; i < 100; i++)); do
    f=$(frames)
    [ "$f" -ge "$until" ] && return 0
    printf -v left '0.%03d' $(((until - f) * 1000 / RATE % 1000 + 10))
    nap "$left"
  done
  e2e_fail "the device stopped playing"; exit 1
}
# skip_to TEXT [PHRASE]: the skip button, then reach. The pointer and keys
# go straight in (the window keeps the focus it was given at the start): the
# log says when they have been taken.
skip_to() {
  let_it_speak
  KEYED=$(frames)
  # shellcheck disable=SC2086
  xdotool mousemove --window "$E2E_WID" $SKIP click 1
  reach "$1" "${2:-}" "$KEYED"
}
# key_to KEY TEXT [PHRASE]: a key, then reach.
key_to() {
  let_it_speak
  KEYED=$(frames)
  xdotool key "$1"
  reach "$2" "${3:-}" "$KEYED"
}

# The phases that end by themselves within a second or so (the countdown,
# the release) are left to do so: on a busy machine a skip meant for one of
# them could land on the next. Without a pause, the next round's words come
# as its breathing begins.
key_to Return "SESSION: round 1, pause" $ROUND_FIRST
reach "SESSION: round 1, breathing"
for round in 1 2 3; do
  [ "$round" = 1 ] || reach "SESSION: round $round, breathing" $((ROUND_FIRST + round - 1))
  skip_to "SESSION: round $round, hold" $HOLD
  # A practice whose holds all took less than a second has nothing to save:
  # the first one lasts a second and a half.
  [ "$round" != 1 ] || wait_audio $((KEYED + RATE * 3 / 2))
  key_to space "SESSION: round $round, recovery" $RECOVERY
  skip_to "SESSION: round $round, exhale" $LET_GO
done
reach "SESSION: done after round 3" $SESSION_END
let_it_speak
e2e_key Return
e2e_check "Enter saves the practice" e2e_wait_log "VELU: session saved successfully" 10
mapfile -t files < <(find "$E2E_DATA/Velu" -name 'velu-*' -type f)
e2e_check "one session file (${#files[@]} files), the first hold at least a second" \
  bash -c '[ "$#" = 1 ] && [ "$(head -n1 "$1")" -ge 1 ]' _ "${files[@]}"
e2e_key Escape
e2e_wait_exit 10
e2e_check "Escape on the home screen ends the program with code 0 (got $E2E_RC)" test "$E2E_RC" = 0

# Each phrase where it was due: looked for from a little before to a little
# after, it must be the phrase (a correlation near 1: the voice sounds alone)
# and begin inside the moment's bounds, each after the one before: at most
# 100 ms after the log said the moment had come (the device's buffers).
late=$((RATE / 10)) early=0
args=()
for m in "${MOMENTS[@]}"; do
  IFS=: read -r phrase lo hi <<<"$m"
  args+=("$phrase:$((lo - RATE / 5)):$((hi + RATE / 5))")
done
mapfile -t found < <("$VOICE_FIND" "$CAPTURE" "$RATE" "$CHANNELS" "$VOICE_DIR" "$CODE" "$REF_MS" "${args[@]}")
e2e_check "every phrase was looked for (${#found[@]} of ${#MOMENTS[@]})" test "${#found[@]}" = "${#MOMENTS[@]}"
previous=-1
for i in "${!MOMENTS[@]}"; do
  IFS=: read -r phrase lo hi <<<"${MOMENTS[$i]}"
  read -r _ at score <<<"${found[$i]:-x -1 0}"
  e2e_check "phrase $phrase found at frame $at (score $score), due in [$lo, $hi]" \
    awk -v at="$at" -v s="$score" -v lo="$lo" -v hi="$hi" -v early="$early" -v late="$late" -v prev="$previous" \
    'BEGIN { exit !(s > 0.9 && at >= lo - early && at <= hi + late && at > prev) }'
  previous=$at
done
e2e_finish
