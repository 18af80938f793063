#!/usr/bin/env bash
# The snapshot tool's picture options: every module pair of the "Space" page, the orbit, the
# library with a search and with user sounds, and the save panel come out as distinct, non-blank
# pictures; bad values fail with usage.
set -u
snapshot=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

if ! "$snapshot" --page space --space all --orbit 60 --library "glass" --out "$work" --check >"$work/stdout"; then
    echo "FAIL: pictures of the space pairs, orbit and library"; failures=$((failures + 1))
fi
for name in space-0 space-1 space-2 library; do
    [ -s "$work/$name.png" ] || { echo "FAIL: no $name.png"; failures=$((failures + 1)); }
done
[ ! -e "$work/space.png" ] || { echo "FAIL: space.png written beside the pairs"; failures=$((failures + 1)); }

# The library with saved user sounds and the save panel are pictures of their own, unlike the others.
if ! "$snapshot" --page steps --user-sounds --library "" --save-panel --out "$work/mine" --check >"$work/stdout"; then
    echo "FAIL: pictures of the library with user sounds and of the save panel"; failures=$((failures + 1))
fi
for name in library save; do
    [ -s "$work/mine/$name.png" ] || { echo "FAIL: no mine/$name.png"; failures=$((failures + 1)); }
done

for bad in "--space 3" "--space 0,x" "--orbit 120" "--orbit -5" "--library"; do
    # shellcheck disable=SC2086
    if "$snapshot" $bad --out "$work/bad" >/dev/null 2>&1; then
        echo "FAIL ($bad): exit status 0"; failures=$((failures + 1))
    fi
done
[ ! -e "$work/bad" ] || { echo "FAIL: a rejected command wrote pictures"; failures=$((failures + 1)); }

# A session in a tuning names it in the keyboard strip; a broken scale fails and writes nothing.
printf 'Fifths\n2\n3/2\n2/1\n' >"$work/fifths.scl"
printf 'Broken\n2\n3/2\n' >"$work/broken.scl"
"$snapshot" --page chords --out "$work/plain" >/dev/null 2>&1 || { echo "FAIL: plain chords page"; failures=$((failures + 1)); }
"$snapshot" --page chords --tuning "$work/fifths.scl" --out "$work/tuned" >/dev/null 2>&1 \
    || { echo "FAIL: chords page in a tuning"; failures=$((failures + 1)); }
if cmp -s "$work/plain/chords.png" "$work/tuned/chords.png"; then
    echo "FAIL: the tuning does not show"; failures=$((failures + 1))
fi
if "$snapshot" --page chords --tuning "$work/broken.scl" --out "$work/broken" >/dev/null 2>&1; then
    echo "FAIL: a broken scale gave pictures"; failures=$((failures + 1))
fi
[ ! -e "$work/broken/chords.png" ] || { echo "FAIL: a broken scale wrote a picture"; failures=$((failures + 1)); }

exit $((failures > 0))
