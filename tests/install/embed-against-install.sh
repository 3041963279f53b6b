#!/bin/sh
# Installs ragbrawl into a scratch prefix, builds examples/embed against that
# installed package alone (a copy of the example, outside the source tree) and
# runs it: a game linking ragbrawl as a library gets headers, libraries,
# dependencies and scene data from the package.
#   embed-against-install.sh BUILD_DIR SOURCE_DIR
set -eu
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
# Outside both trees, so a path into them on a command line gives itself away.
work=$(mktemp -d "${TMPDIR:-/tmp}/ragbrawl-install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "cmake --install failed"; }
for lib in engine physics services fight camera gestures props runner cli balance; do
  [ -f "$work/prefix/lib/libragbrawl_$lib.a" ] || fail "libragbrawl_$lib.a not installed"
  grep -q "add_library(ragbrawl::$lib STATIC IMPORTED)" "$work/prefix/lib/cmake/ragbrawl/ragbrawlTargets.cmake" ||
    fail "no imported target ragbrawl::$lib"
done
[ ! -e "$work/prefix/include/ragbrawl/engine/physics/internal" ] || fail "Bullet-facing internal headers were installed"

# The installed program runs on the installed scene data.
"$work/prefix/bin/ragbrawl" fight --seconds 0.5 --json >"$work/fight.json" 2>"$work/fight.err" ||
  { cat "$work/fight.err" >&2; fail "the installed program did not run a fight"; }
grep -q "\"level\":\"$work/prefix/share/ragbrawl/assets/levels/arena.json\"" "$work/fight.json" ||
  { cat "$work/fight.json" >&2; fail "the installed program did not use the installed scene data"; }

cp -r "$src/examples/embed" "$work/embed-src"
cmake -S "$work/embed-src" -B "$work/embed-build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; fail "configuring the example against the package failed"; }
cmake --build "$work/embed-build" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "building the example failed"; }
# Nothing of the source or build tree may be on the example's command lines.
if grep -q -e "$src/" -e "$build/" "$work/embed-build/compile_commands.json" "$work/embed-build/build.ninja"; then
  fail "the example was compiled against the source or build tree, not the installed package"
fi

"$work/embed-build/embed" >"$work/embed.out" 2>"$work/embed.err" || { cat "$work/embed.err" >&2; fail "the example exited non-zero"; }
cat "$work/embed.out"
lines=$(grep -c '^t=.* Player health -\?[0-9.]* .*Enemy health -\?[0-9.]*' "$work/embed.out" || true)
[ "$lines" -eq 20 ] || fail "expected 20 health lines (one per second of a 20 s fight), got $lines"
# The stick walks the player into the fight: someone gets hurt.
grep -q -E 'health 0\.[0-9]+' "$work/embed.out" || fail "nobody lost health in 20 s of fighting"
echo "PASS"
