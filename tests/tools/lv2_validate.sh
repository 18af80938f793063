#!/usr/bin/env bash
# The built LV2 bundle against the LV2 vocabularies, as sord_validate (Debian's sordi) checks it with
# the vocabularies of lv2-dev, and its presets as lv2info lists them: every factory sound beside
# "Session", each in its family's bank.
#
# Only the vocabulary bundles lv2-dev installs are handed over: every other bundle
# in the same folder (another plug-in's) would be validated too, and its faults reported as ours.
#
# With --broken, a copy of the bundle with one undefined property added must fail the same checks:
# the validation still sees a fault in the instrument's own files.
#
# One kind of report is accepted: lv2:portProperty on a menu parameter. The vocabulary gives that
# property to ports only, yet it is the one statement that makes hosts (JUCE's LV2 hosting among
# them) show a parameter as a menu of its scale points; dropping it would turn every menu into a
# bare number.
set -u
if [ "${1:-}" = "--broken" ]; then
    original=$(realpath "$2")
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    cp -R "$original" "$scratch/"
    copy="$scratch/$(basename "$original")"
    printf '\n<%s> <http://lv2plug.in/ns/lv2core#noSuchProperty> 1 .\n' https://yelvo.audio/plugins/celvane >>"$copy/manifest.ttl"
    if output=$(bash "$0" "$copy" 2>&1); then
        echo "FAIL: a bundle with an undefined property passed:"
        echo "$output"
        exit 1
    fi
    echo "$output" | grep -q 'noSuchProperty' || { echo "FAIL: the fault was not the one reported:"; echo "$output"; exit 1; }
    echo "The broken copy fails, on the property added: $(echo "$output" | grep -m1 -o 'error: [^<]*')"
    exit 0
fi
bundle=$(realpath "$1") # lilv wants absolute paths
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

command -v sord_validate >/dev/null || { echo "FAIL: sord_validate not found (Debian package sordi)"; exit 1; }
# LV2_VOCABULARIES names a folder of vocabulary bundles instead, on machines without dpkg.
if [ -n "${LV2_VOCABULARIES:-}" ]; then
    vocabularies=$(find "$LV2_VOCABULARIES" -name '*.ttl' | sort)
else
    vocabularies=$(dpkg-query -L lv2-dev 2>/dev/null | grep -E '^/usr/lib/lv2/[^/]+\.lv2/[^/]+\.ttl$' | sort)
fi
echo "$vocabularies" | grep -q '/core\.lv2/lv2core\.ttl$' || { echo "FAIL: no LV2 vocabularies (lv2-dev)"; exit 1; }
echo "$vocabularies" | grep -qv '\.lv2/' && { echo "FAIL: a vocabulary outside a bundle: $vocabularies"; exit 1; }

report=$(sord_validate $vocabularies "$bundle"/*.ttl 2>&1)
# Each error is its message line and the statement's subject, predicate and object.
unexpected=$(echo "$report" | awk '
    /^error: / { message = $0; line = 0; next }
    NF == 0 { next }
    message != "" {
        part[++line] = $1
        if (line < 3) next
        accepted = message == "error: Subject not in domain <http://lv2plug.in/ns/lv2core#Port>" \
            && part[1] ~ /^https:\/\/yelvo\.audio\/plugins\/celvane:[A-Za-z0-9]+$/ \
            && part[2] == "http://lv2plug.in/ns/lv2core#portProperty" \
            && part[3] == "http://lv2plug.in/ns/lv2core#enumeration"
        if (! accepted) print message " " part[1] " " part[2] " " part[3]
        message = ""
    }')
[ -z "$unexpected" ] || fail "sord_validate: $unexpected"
echo "sord_validate: $(echo "$report" | tail -n 1)$([ -z "$unexpected" ] && echo ", each lv2:portProperty of a menu parameter")"

presets=$(LV2_PATH=$(dirname "$bundle") lv2info https://yelvo.audio/plugins/celvane 2>&1 |
    awk '/^\tPresets:/ { on = 1; sub(/^\tPresets:[[:space:]]*/, ""); if ($0 != "") print; next }
         on && /^\t\t|^\t         / { sub(/^[[:space:]]+/, ""); print; next }
         { on = 0 }')
count=$(echo "$presets" | grep -c .)
[ "$count" -eq 139 ] || fail "lv2info lists $count presets, not the 138 factory sounds and \"Session\""
echo "$presets" | grep -qx 'Session' || fail "lv2info does not list \"Session\""
echo "$presets" | grep -qx 'Outbound Carrier' || fail "lv2info does not list the first factory sound"

# Hosts that show banks group the sounds by family: every factory preset names its family's bank.
triples=$(sordi -i turtle "$bundle/manifest.ttl" "file://$bundle/" 2>/dev/null)
inBanks=$(echo "$triples" | grep -c '<http://lv2plug.in/ns/ext/presets#bank>')
[ "$inBanks" -eq 138 ] || fail "$inBanks presets name a bank, not 138"
banks=$(echo "$triples" | awk '$2 == "<http://lv2plug.in/ns/ext/presets#bank>" { print $3 }' | sort -u)
for bank in $banks; do
    echo "$triples" | grep -qF "$bank <http://www.w3.org/2000/01/rdf-schema#label> " || fail "bank $bank has no label"
done

[ "$failures" -eq 0 ] && echo "LV2 bundle valid; $count presets in $(echo "$banks" | grep -c .) banks"
exit $((failures > 0))
