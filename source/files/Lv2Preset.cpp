// The LV2 preset bundle writer.
#include "Lv2Preset.h"

namespace celvane::lv2Preset
{
namespace
{
const char* const manifestName = "manifest.ttl";
const char* const presetName = "preset.ttl";
// The manifest's first line, by which remove() knows a bundle of its own.
const char* const marker = "# A Celvane user preset, written by the instrument.";

// Swaps the new text in only after all of it was written, so a failed write leaves the old file as
// it was. The two flags keep the text UTF-8 without a byte-order mark.
bool replaceWithText (const juce::File& file, const juce::String& text)
{
    juce::TemporaryFile temporary (file);
    return temporary.getFile().replaceWithText (text, false, false, "\n") && temporary.overwriteTargetFileWithTemporary();
}

} // namespace

juce::String prefixes()
{
    return "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";
}

juce::String presetStatement (const juce::String& subject, const juce::String& pluginUri, const juce::String& name,
                              const juce::MemoryBlock& state)
{
    juce::String text;
    // An empty subject gives empty angle brackets, which Turtle resolves to the file's own
    // address. The state goes in as JUCE's own Base64 form, with its byte count and a dot in
    // front.
    text << "<" << subject << ">\n"
         << "\ta pset:Preset ;\n"
         << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
         << "\trdfs:label " << quoted (name) << " ;\n"
         << "\tstate:state [\n"
         << "\t\t<" << pluginUri << ":StateString> " << quoted (state.toBase64Encoding()) << "\n"
         << "\t] .\n";
    return text;
}

juce::String quoted (const juce::String& text)
{
    // Backslashes go first: a"b becomes a\"b, while escaping quotes first would double the new
    // backslash and let the quote end the literal early.
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"").replace ("\n", "\\n").replace ("\r", "\\r") + "\"";
}

juce::File bundleFor (const juce::File& folder, const juce::String& name)
{
    juce::String plain;
    for (auto c : name)
        plain << (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128 ? juce::String::charToString (c) : juce::String ("_"));
    // "A b" and "A_b" both flatten to "A_b", so the hash is taken of the untouched name. A short
    // hash is padded: 2a becomes 0000002a.
    const auto hash = juce::String::toHexString ((juce::int64) name.hashCode64()).getLastCharacters (8).paddedLeft ('0', 8);
    return folder.getChildFile ("Celvane_" + plain.substring (0, 60) + "_" + hash + ".preset.lv2");
}

bool write (const juce::File& bundle, const juce::String& pluginUri, const juce::String& name,
            const juce::MemoryBlock& state)
{
    if (state.isEmpty() || ! bundle.createDirectory().wasOk())
        return false;
    juce::String manifest;
    manifest << marker << "\n" << prefixes()
             << "<" << presetName << ">\n"
             << "\ta pset:Preset ;\n"
             << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
             << "\trdfs:seeAlso <" << presetName << "> .\n";
    // The empty subject and the manifest's relative reference to preset.ttl resolve to the same
    // address, which ties this label and state to the preset listed there.
    const auto preset = prefixes() + presetStatement ({}, pluginUri, name, state);
    // The preset first: a manifest never points at a file that is not there yet.
    return replaceWithText (bundle.getChildFile (presetName), preset)
           && replaceWithText (bundle.getChildFile (manifestName), manifest);
}

bool remove (const juce::File& bundle)
{
    if (! bundle.isDirectory())
        return true;
    // A missing manifest loads as empty text and fails this test. Past it the whole folder goes,
    // with whatever else was put there.
    if (! bundle.getChildFile (manifestName).loadFileAsString().startsWith (marker))
        return false;
    return bundle.deleteRecursively();
}
} // namespace celvane::lv2Preset
