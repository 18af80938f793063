#!/usr/bin/env bash
# The manual in the repository says what the code says: the page rebuilt from the fragments and the
# code's tables must equal docs/manual/index.html, every parameter, sound, pattern, scale and chord the
# renderer lists has its row, and the files the page shows are there. The generator refuses fragments
# that leave parameters out or ask for a part it does not know.
#   manual_current.sh CELVANE_MANUAL CELVANE_RENDER SOURCE_FOLDER WORK_FOLDER
set -u
manual=$1 render=$2 source=$3 work=$4
rm -rf "$work" && mkdir -p "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
page="$source/docs/manual/index.html"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The generator reads the window: it needs a display, as ctest under xvfb-run gives it.
run() { if [ -n "${DISPLAY:-}" ]; then "$manual" "$@"; else xvfb-run -a "$manual" "$@"; fi; }

if ! run --source "$source/docs/manual/src" --readme "$source/README.md" --out "$work/index.html" >"$work/log" 2>&1; then
    cat "$work/log"; fail "celvane-manual did not write the page"
elif ! cmp -s "$page" "$work/index.html"; then
    fail "docs/manual/index.html is not what the code now says; run scripts/make-manual.sh. The first differences:"
    diff -u "$page" "$work/index.html" --label repository --label rebuilt | head -40
fi

# Counted against the renderer's own lists, which read the same catalogues by another path.
count() { grep -o "$1" "$page" | sort -u | wc -l; }
expect() { [ "$2" -eq "$3" ] || fail "$1: the page has $2, the code $3"; }
params=$("$render" --list-params | grep -vc '^ \|^id ')
expect "parameters" "$(count 'id="param-[A-Za-z0-9]*"')" "$params"
expect "sounds" "$(grep -o '<tr class="sound">' "$page" | wc -l)" "$("$render" --list-sounds | wc -l)"
expect "patterns" "$(grep -o '<tr class="pattern">' "$page" | wc -l)" "$("$render" --list-patterns | wc -l)"
choices() { "$render" --list-params | grep -A1 "^$1 " | tail -1 | tr '|' '\n' | wc -l; }
expect "scales" "$(grep -o '<tr class="scale">' "$page" | wc -l)" "$(choices scale)"
expect "chords" "$(grep -o '<tr class="chord">' "$page" | wc -l)" "$(choices chordShape)"

for file in $(grep -o 'src="[^"]*"' "$page" | sed 's/src="//; s/"$//' | sort -u); do
    [ -s "$source/docs/manual/$file" ] || fail "the page shows $file, which is missing"
done
size=$(du -sk --exclude=src "$source/docs/manual" | cut -f1)
[ "$size" -lt 4096 ] || fail "the manual with its pictures and sounds takes $size KB, more than 4 MB"

# Fragments that drop a page's table, or ask for an unknown part, are refused and write nothing.
mkdir -p "$work/dropped" "$work/unknown"
cp "$source"/docs/manual/src/*.html "$work/dropped/"
sed -i 's/<!--@view strike-->//' "$work/dropped/20-window.html"
if run --source "$work/dropped" --readme "$source/README.md" --out "$work/dropped.html" >"$work/log" 2>&1; then
    fail "fragments without the Strike page's table were accepted"
fi
grep -q "bodyDecay" "$work/log" || fail "the refusal does not name the parameters left out: $(cat "$work/log")"
cp "$source"/docs/manual/src/*.html "$work/unknown/"
echo '<!--@sound-table-->' >>"$work/unknown/99-end.html"
if run --source "$work/unknown" --readme "$source/README.md" --out "$work/unknown.html" >"$work/log" 2>&1; then
    fail "an unknown marker was accepted"
fi
[ ! -e "$work/dropped.html" ] && [ ! -e "$work/unknown.html" ] || fail "a refused page was written"

exit $((failures > 0))
