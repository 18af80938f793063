#!/usr/bin/env bash
# The snapshot tool's picture options: every module pair of the "Space" page, the orbit, the library
# with a search and with user sounds, the save panel and the focus pictures come out as distinct,
# non-blank pictures; bad values fail with usage.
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

# The play settings panel opened from the header, and the header's MPE badge: both change the picture.
"$snapshot" --page layers --out "$work/closed" >/dev/null 2>&1 || { echo "FAIL: plain layers page"; failures=$((failures + 1)); }
"$snapshot" --page layers --play --mpe --out "$work/play" --check >/dev/null 2>&1 \
    || { echo "FAIL: the play settings panel"; failures=$((failures + 1)); }
[ -s "$work/play/play.png" ] || { echo "FAIL: no play.png"; failures=$((failures + 1)); }
if cmp -s "$work/closed/layers.png" "$work/play/layers.png"; then
    echo "FAIL: the MPE badge does not show"; failures=$((failures + 1))
fi

# The focus pictures ring the page's first control and show its tooltip: each differs from the plain page.
"$snapshot" --page layers --out "$work/plain" >/dev/null 2>&1 || { echo "FAIL: plain layers page"; failures=$((failures + 1)); }
if ! "$snapshot" --focus --out "$work/focus" --check >/dev/null 2>&1; then
    echo "FAIL: focus pictures of every page"; failures=$((failures + 1))
fi
for page in layers motion space chords strike steps; do
    [ -s "$work/focus/$page-focus.png" ] || { echo "FAIL: no $page-focus.png"; failures=$((failures + 1)); }
done
if cmp -s "$work/plain/layers.png" "$work/focus/layers-focus.png"; then
    echo "FAIL: the focus ring and tooltip do not show"; failures=$((failures + 1))
fi

# Learned controllers mark their dials, and the overview has a picture of its own.
"$snapshot" --page layers --controllers --out "$work/learned" >/dev/null 2>&1 || { echo "FAIL: learned controllers"; failures=$((failures + 1)); }
[ -s "$work/learned/controllers.png" ] || { echo "FAIL: no controllers.png"; failures=$((failures + 1)); }
if cmp -s "$work/plain/layers.png" "$work/learned/layers.png"; then
    echo "FAIL: the learned controllers' marks do not show"; failures=$((failures + 1))
fi

exit $((failures > 0))
