#!/usr/bin/env bash
# The manual in headless Chromium (manual_browser.py): the repository's page passes, and a small page
# with a missing picture, a silent sound, a dangling link, an id used twice and a too-wide block fails
# on each of them.
#   manual_browser.sh PAGE.html SCREENSHOT_FOLDER
set -u
here=$(dirname "$0")
page=$1 shots=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

/usr/bin/python3 "$here/manual_browser.py" "$page" "$shots" || fail "the manual, as shown above (log: $shots/chromium.log)"

fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
cat >"$fixture/index.html" <<'HTML'
<!doctype html><html><head><meta charset="utf-8"><title>faults</title></head><body>
<h1 id="top">Faults</h1><p id="twice">one</p><p id="twice">two</p><img src="missing.png" alt="missing"><audio controls src="missing.opus"></audio>
<a href="#top">fine</a> <a href="#nowhere">dangling</a><div style="width: 2000px">too wide</div>
</body></html>
HTML
if /usr/bin/python3 "$here/manual_browser.py" "$fixture/index.html" "$fixture/shots" >"$fixture/out" 2>&1; then
    fail "a page with broken parts passed"
fi
for fault in "brokenImages: missing.png" "brokenAudios: missing.opus" "brokenLinks: #nowhere" "duplicateIds: twice" "scrolls sideways"; do
    grep -qF "$fault" "$fixture/out" || fail "not found: $fault"
done
[ "$failures" -eq 0 ] || cat "$fixture/out"
exit $((failures > 0))
