#!/usr/bin/env bash
# The built plug-ins as hosts and package tools see them: only the format entry points exported (no
# GNU-unique symbols, which keep a host from unloading the library), release binaries stripped, no
# plug-in hosting inside, JACK loaded at run time, and the LV2 bundle's identity and ports as lv2info
# reads them.
set -u
vst3=$1 lv2bundle=$(realpath "$2") standalone=$3 library=$4 config=$5 # lilv wants absolute paths
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

lv2=$lv2bundle/libCelvane.so
check_exports() {
    local binary=$1 expected=$2
    local exported
    exported=$(nm -D --defined-only "$binary" | awk '{ print $3 }' | sort | tr '\n' ' ')
    [ "$exported" = "$expected" ] || fail "$(basename "$binary") exports: $exported"
    readelf --dyn-syms -W "$binary" | grep -q UNIQUE && fail "$(basename "$binary") has GNU-unique symbols"
    if [ "$config" = Release ] && readelf -S -W "$binary" | grep -q '\.symtab'; then
        fail "$(basename "$binary") is not stripped"
    fi
}
check_exports "$vst3" "GetPluginFactory ModuleEntry ModuleExit "
check_exports "$lv2" "lv2_descriptor lv2ui_descriptor "

# Hosting other plug-ins is for the host tests; the instrument's library must not carry it.
nm -C "$library" 2>/dev/null | grep -q 'VST3PluginFormat\|LV2PluginFormat' && fail "the instrument's library contains plug-in hosting"

# JACK: supported, but opened only when the application asks for it, so it starts without JACK.
readelf -d "$standalone" | grep -q 'NEEDED.*libjack' && fail "the standalone application links libjack"
grep -q 'libjack.so.0' "$standalone" || fail "the standalone application has no JACK support"

info=$(LV2_PATH=$(dirname "$lv2bundle") lv2info https://yelvo.audio/plugins/celvane 2>&1)
echo "$info" | grep -q '^https://yelvo.audio/plugins/celvane$' || fail "lv2info does not find the plug-in by its URI"
echo "$info" | grep -q 'Author Homepage: *https://yelvo.audio$' || fail "no author homepage"
echo "$info" | grep -q 'Author Email: *mailto:' || fail "no author e-mail"
# lv2info lists a port's types in no fixed order, so each port's block is read as a whole.
audioOutputs=$(echo "$info" | awk '
    function count() { if (audio && output) n++; audio = output = 0 }
    /^[[:space:]]*Port [0-9]+:/ { count() }
    /lv2core#AudioPort/ { audio = 1 }
    /lv2core#OutputPort/ { output = 1 }
    END { count(); print n + 0 }')
[ "$audioOutputs" -eq 2 ] || fail "not two audio outputs ($audioOutputs)"
description=$(mktemp)
trap 'rm -f "$description"' EXIT
LV2_PATH=$(dirname "$lv2bundle") lv2info -p "$description" https://yelvo.audio/plugins/celvane >/dev/null 2>&1
grep -q 'atom#supports> <http://lv2plug.in/ns/ext/midi#MidiEvent>' "$description" || fail "no MIDI input"
writable=$(awk '/patch#writable/ { on = 1 } on { count += gsub(/<https:\/\/yelvo.audio\/plugins\/celvane:[A-Za-z0-9]+>/, "") } on && /\.$|;$/ { on = 0 } END { print count }' "$description")
[ "$writable" = 250 ] || fail "$writable writable parameters, not 250"
named=$(awk '/a lv2:Parameter/ { getline; if ($0 ~ /rdfs:label "[^"]+"/) count++ } END { print count }' "$lv2bundle/dsp.ttl")
[ "$named" = 250 ] || fail "$named named parameters in dsp.ttl, not 250"

[ $failures -eq 0 ] && echo "plug-in bundles: all checks pass"
exit $failures
