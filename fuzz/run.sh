#!/usr/bin/env bash
# Runs every fuzz target for a while, each seeded with the shipped assets and
# the broken-file cases under fuzz/seeds/. Usage: fuzz/run.sh BUILD_DIR SECONDS
# A crash, a leak, undefined behaviour or a hang (10 s on one input) fails the run;
# the input that did it is left in BUILD_DIR/fuzz-findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$1"
seconds="$2"
assets=assets
findings="$build/fuzz-findings"
mkdir -p "$findings"

seed_dirs() {
  case "$1" in
    level) echo "$assets/levels" ;;
    template) echo "$assets/templates" ;;
    settings) echo "$assets/examples" ;;  # settings.json among the examples; services.json below
    ads) echo "$assets/examples" ;;
    input_script) echo "$assets/examples" ;;
    gestures) echo "$assets/gestures" ;;
    stick_trace) echo "$assets/examples" ;;
    prefs) echo "" ;;
  esac
}

status=0
for target in level template settings ads input_script gestures stick_trace prefs; do
  corpus="$build/fuzz-corpus/$target"
  mkdir -p "$corpus"
  # Seeds: the shipped files of the kind and the hand-made cases.
  for d in $(seed_dirs "$target") "fuzz/seeds/$target"; do
    [ -d "$d" ] || continue
    find "$d" -maxdepth 1 -type f -size -1024k -exec cp -n {} "$corpus/" \;
  done
  [ "$target" = settings ] && cp -n "$assets/services.json" "$corpus/" 2>/dev/null || true
  echo "fuzz: $target for ${seconds} s" >&2
  if ! ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=0 -artifact_prefix="$findings/$target-" "$corpus" >"$build/fuzz-$target.log" 2>&1; then
    echo "fuzz: $target FOUND A FAULT (see $build/fuzz-$target.log and $findings/)" >&2
    tail -n 40 "$build/fuzz-$target.log" >&2
    status=1
  fi
done
exit "$status"
