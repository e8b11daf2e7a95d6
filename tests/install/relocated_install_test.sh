#!/usr/bin/env bash
# The installed program moves with its prefix: installed into one folder and
# moved to another, it finds its content in ../share/vantor and plays a runner
# script, and its codec module in ../lib/vantor and plays a clip; with that
# content gone it says so once and exits 2.
#   relocated_install_test.sh BUILD_DIR [CMAKE [CLIP_SCRIPT]]
set -euo pipefail
build="$1"
cmake="${2:-cmake}"
clip_script="${3:-}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "FAIL: $*" >&2
  for f in "$tmp/err" "$tmp/trace.jsonl"; do
    [ -f "$f" ] && { echo "--- $f" >&2; tail -n 20 "$f" >&2; }
  done
  exit 1
}

"$cmake" --install "$build" --prefix "$tmp/first" >"$tmp/install.log" 2>&1 || fail "cmake --install: $(tail -n 5 "$tmp/install.log")"
mv "$tmp/first" "$tmp/moved"
bin="$tmp/moved/bin/vantor"
[ -x "$bin" ] || fail "no program at bin/vantor"
[ -f "$tmp/moved/share/vantor/Scenes/Main.json" ] || fail "no content at share/vantor"
[ -f "$tmp/moved/lib/vantor/vantor_codecs.so" ] || fail "no codec module at lib/vantor"

# Put the belt on: its sound is read from the content (a missing clip is traced with length 0).
printf 'wait 0.5\ntap SetBelt\nwait 0.5\n' >"$tmp/run.txt"
cd "$tmp"  # nothing in the working folder or above it holds content/
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
status=0
"$bin" --headless --script "$tmp/run.txt" --data-dir "$tmp/data" --trace "$tmp/trace.jsonl" 2>"$tmp/err" || status=$?
[ "$status" -eq 0 ] || fail "the moved program exited with status $status"
grep -q '"ev":"sound","channel":"SoundManager","length":0\.[0-9]*[1-9][0-9]*,"path":"Audio/VantorDriver/set"' \
  "$tmp/trace.jsonl" || fail "the belt's sound was not read from the installed content"
if grep -q '"level":"\(warning\|error\)"' "$tmp/trace.jsonl"; then fail "the run logged a warning or an error"; fi

# A card's clip plays through the installed module.
if [ -n "$clip_script" ]; then
  # The clip's pictures bring in the GL driver, which leaks a little of its own at
  # exit: under AddressSanitizer this run does not count leaks.
  status=0
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$bin" --headless --script "$clip_script" --seed 5 \
    --scene Main --data-dir "$tmp/data-clip" --shots "$tmp/shots" --trace "$tmp/trace.jsonl" 2>"$tmp/err" || status=$?
  [ "$status" -eq 0 ] || fail "the clip run exited with status $status"
  grep -q '"ev":"video","action":"end","clip":"Corvaneflame"' "$tmp/trace.jsonl" ||
    fail "the installed program did not play the card's clip"
  if grep -q '"level":"\(warning\|error\)"' "$tmp/trace.jsonl"; then fail "the clip run logged a warning or an error"; fi
fi

# Without its content the program names what it looked for and exits 2.
rm -rf "$tmp/moved/share/vantor"
status=0
"$bin" --headless --script "$tmp/run.txt" --data-dir "$tmp/data" --trace "$tmp/trace.jsonl" 2>"$tmp/err" || status=$?
[ "$status" -eq 2 ] || fail "without content the program exited with status $status, not 2"
[ "$(wc -l <"$tmp/err")" -eq 1 ] && grep -q 'no content folder found.*--content DIR' "$tmp/err" ||
  fail "without content the program did not say so in one line"
echo "installed program found its content after the move: 1 passed, 0 failed"
