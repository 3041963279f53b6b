#!/usr/bin/env bash
# Long soak of the fight levels through `ragbrawl balance`: SOAK_FIGHTS bot fights
# (default 1000) of each level, SOAK_JOBS at a time (default 4). Fails on any
# crash, any run that went non-finite, or any of SOAK_SAMPLES (default 50)
# sampled fights that gives another record when run again alone.
set -euo pipefail
cd "$(dirname "$0")/.."

BIN=${BIN:-build/bin/ragbrawl}
FIGHTS=${SOAK_FIGHTS:-1000}
JOBS=${SOAK_JOBS:-4}
SAMPLES=${SOAK_SAMPLES:-50}
LEVELS=${SOAK_LEVELS:-"arena boss weapons"}
OUT=${SOAK_DIR:-build/soak}
mkdir -p "$OUT"

# Everything of a record but its wall-clock time.
strip_wall() { sed -E 's/"wall_seconds":[-0-9.eE+]+,?//'; }

failed=0
for level in $LEVELS; do
  file="assets/levels/$level.json"
  records="$OUT/$level.jsonl"
  echo "soak: $FIGHTS fights of $file, $JOBS at a time"
  if ! "$BIN" balance --level "$file" --fights "$FIGHTS" --jobs "$JOBS" --records "$records" > "$OUT/$level.txt"; then
    echo "soak: $level: the balance run failed (a crash or a non-finite run; see above)" >&2
    failed=1
    continue
  fi
  cat "$OUT/$level.txt"
  # Evenly spread seeds, always the first and close to the last.
  step=$(( FIGHTS / SAMPLES )); [ "$step" -lt 1 ] && step=1
  checked=0 differ=0
  for (( i = 0; i < FIGHTS && checked < SAMPLES; i += step )); do
    seed=$(( i + 1 ))
    alone="$OUT/$level-alone.jsonl"
    "$BIN" balance --level "$file" --fights 1 --seed-from "$seed" --jobs 1 --records "$alone" > /dev/null
    want=$(grep -m1 "\"seed\":$seed," "$records" | strip_wall)
    got=$(strip_wall < "$alone")
    if [ "$want" != "$got" ]; then
      echo "soak: $level seed $seed gives another result when run alone" >&2
      diff <(echo "$want" | tr ',' '\n') <(echo "$got" | tr ',' '\n') | head -20 >&2 || true
      differ=$(( differ + 1 ))
    fi
    checked=$(( checked + 1 ))
  done
  echo "soak: $level: $checked sampled fights run again alone, $differ differ"
  [ "$differ" -eq 0 ] || failed=1
done

if [ "$failed" -ne 0 ]; then
  echo "soak: FAILED" >&2
  exit 1
fi
echo "soak: passed"
