// The manual's catalogue tables, read from the code's own tables: scales, chords, progressions, factory
// patterns and sounds, effect presets, the renderer's options and the window's palette.
#include "Sections.h"

#include "Markdown.h"

#include "../render/RenderOptions.h"
#include "content/Bank.h"
#include "content/Effects.h"
#include "editor/Editor.h"
#include "editor/Palette.h"
#include "harmony/Harmony.h"
#include "sequence/Patterns.h"
#include "sequence/Sequence.h"
#include "theory/Theory.h"

namespace manual
{
namespace
{
// The arguments ask for sharps, for an octave number and for middle C as octave 4, so 60 reads C4
// and 61 reads C#4.
juce::String noteName (int note)
{
    return juce::MidiMessage::getMidiNoteName (note, true, true, 4);
}

/** The notes of intervals above C, spelt as the key of C spells them. */
juce::String onC (const std::vector<int>& intervals)
{
    juce::StringArray names;
    for (const auto interval : intervals)
        names.add (theory::basicName (interval, theory::spellingInKey (interval, 0)));
    return names.joinIntoString (" ");
}

juce::String joined (const std::vector<int>& numbers)
{
    juce::StringArray items;
    for (const auto n : numbers)
        items.add (juce::String (n));
    return items.joinIntoString (" ");
}

// Passing false leaves the alpha out, which gives the six digits of a CSS #rrggbb colour; a
// translucent colour is written as if it were opaque.
juce::String hex (juce::Colour colour)
{
    return "#" + colour.toDisplayString (false).toLowerCase();
}

/** How a family's example plays: a factory pattern suits the drums and the sequenced families, the
    built-in demo phrase (melody, held bass, chord, bend) the others. Families not named here get the
    phrase. */
struct FamilyExample
{
    // Compared with the bank's family names as exact text, so renaming a family there means
    // renaming it here.
    const char* family;
    // Looked up by name in examples(), so patterns may be reordered freely. A name that matches no
    // pattern raises no error: the family then plays the demo phrase.
    const char* pattern; // a factory pattern's name
};

constexpr FamilyExample patternExamples[] {
    { "Deep kicks", "Outer ring" },          { "Hats and ticks", "Dust clock" },
    { "Noise percussion", "Ice footfall" },  { "Toms and rims", "Crater rim" },
    { "Sequence bass", "Darkside motor" },   { "Pulse trains", "Carrier wave" },
    { "Echo arpeggios", "Glass telemetry" }, { "Sub engines", "Tidal Pulse" },
};

// Goes into both the renderer's arguments and the sentence under the player, which keeps the two
// in step.
constexpr int exampleBars = 2;
// Kept as text because it is passed on unchanged as a command-line argument.
constexpr const char* patternTail = "1.5"; // seconds after the last bar
constexpr const char* phraseTail = "2";

// Keeps the order in which families first appear in the bank. examples() and, through it,
// soundsTable() follow that order.
juce::StringArray families()
{
    juce::StringArray names;
    for (const auto& sound : celvane::bank())
        names.addIfNotAlreadyThere (sound.family);
    return names;
}
} // namespace

// Makes the text fit for file names and anchors. A run of other characters only sets a flag, and
// the hyphen is written when the next kept character arrives, so there is none at either end and
// never two in a row: "Hats and ticks" becomes "hats-and-ticks". Names that differ only in
// punctuation or case get the same slug and would share an anchor and a file.
juce::String slug (const juce::String& text)
{
    juce::String result;
    bool gap = false;
    for (auto c : text.toLowerCase())
    {
        // The limit of 128 is needed because isLetterOrDigit also accepts accented letters, which
        // are treated as gaps here.
        if (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128)
        {
            if (gap && result.isNotEmpty())
                result << '-';
            result << juce::String::charToString (c);
            gap = false;
        }
        else
            gap = true;
    }
    return result;
}

// Builds one example per family, played by the family's first sound in the bank. The sound and
// pattern numbers are positions in their tables, so the list must be built again when either table
// changes. soundsTable() prints the same arguments under each player.
std::vector<Example> examples()
{
    const auto& bank = celvane::bank();
    const auto& patterns = celvane::patterns();
    std::vector<Example> result;
    for (const auto& family : families())
    {
        int first = 0;
        // Needs no bounds check: families() took its names from this same bank, so a match is
        // always found.
        while (bank[(size_t) first].family != family)
            ++first;
        Example example { family, "sounds/" + slug (family) + ".opus", bank[(size_t) first].name, {}, {} };
        example.arguments.addArray ({ "--sound", juce::String (first) });
        // Stays -1 when the family has no entry or the entry names no known pattern, which selects
        // the demo phrase below. Zero cannot serve as the mark, being the number of the first
        // pattern.
        int pattern = -1;
        for (const auto& each : patternExamples)
            if (family == each.family)
                for (size_t i = 0; i < patterns.size(); ++i)
                    if (juce::String (patterns[i].name) == each.pattern)
                        pattern = (int) i;
        if (pattern >= 0)
        {
            example.playing = "factory pattern " + juce::String (pattern) + ", \"" + patterns[(size_t) pattern].name
                              + "\", for " + juce::String (exampleBars) + " bars";
            example.arguments.addArray ({ "--pattern", juce::String (pattern), "--bars", juce::String (exampleBars),
                                          "--tail", patternTail });
        }
        else
        {
            example.playing = "the renderer's demo phrase";
            example.arguments.addArray ({ "--tail", phraseTail });
        }
        result.push_back (example);
    }
    return result;
}

// The number in the first column is the position in theory::scales(), counted from 0. Names and
// spelt notes are escaped because they go straight into the HTML; the semitones are plain numbers
// and need no escaping.
juce::String scalesTable()
{
    juce::String html = "<div class=\"wide\"><table class=\"catalogue\">\n<tr><th>#</th><th>Scale</th>"
                        "<th>Semitones above the tonic</th><th>On C</th></tr>\n";
    const auto& scales = theory::scales();
    for (size_t i = 0; i < scales.size(); ++i)
        html << "<tr class=\"scale\"><td>" << (int) i << "</td><td>" << escaped (scales[i].name) << "</td><td>"
             << joined (scales[i].intervals) << "</td><td>" << escaped (onC (scales[i].intervals)) << "</td></tr>\n";
    return html << "</table></div>\n";
}

// The symbol is appended to a literal C, so the second column reads as a chord symbol on C, while
// the last column spells the same intervals as notes above C.
juce::String chordsTable()
{
    juce::String html = "<div class=\"wide\"><table class=\"catalogue\">\n<tr><th>#</th><th>On C</th><th>Chord</th>"
                        "<th>Formula</th><th>Semitones</th><th>Notes on C</th></tr>\n";
    const auto& chords = theory::chords();
    for (size_t i = 0; i < chords.size(); ++i)
        html << "<tr class=\"chord\"><td>" << (int) i << "</td><td>C" << escaped (chords[i].symbol) << "</td><td>"
             << escaped (chords[i].name) << "</td><td>" << escaped (chords[i].formula) << "</td><td>"
             << joined (chords[i].intervals) << "</td><td>" << escaped (onC (chords[i].intervals)) << "</td></tr>\n";
    return html << "</table></div>\n";
}

// Degrees are stored from 0 and printed from 1, so a stored 0, 3, 4 appears as 1 4 5. The
// progression's own number stays counted from 0.
juce::String progressionsTable()
{
    juce::String html = "<div class=\"wide\"><table class=\"catalogue\">\n<tr><th>#</th><th>Progression</th>"
                        "<th>Scale degrees of pads 1 to 8</th></tr>\n";
    for (size_t i = 0; i < celvane::Harmony::progressions.size(); ++i)
    {
        const auto& progression = celvane::Harmony::progressions[i];
        juce::StringArray degrees;
        for (const auto degree : progression.degrees)
            degrees.add (juce::String (degree + 1));
        html << "<tr><td>" << (int) i << "</td><td>" << escaped (progression.name) << "</td><td>"
             << degrees.joinIntoString (" ") << "</td></tr>\n";
    }
    return html << "</table></div>\n";
}

// Writes the patterns twice: first a summary table whose names link to "#pattern-" and a number,
// then one section per pattern with that id. Both loops take the number from the position in the
// same list, so the links hold only while they run over it in the same order.
juce::String patternsTable()
{
    const auto divisions = celvane::Sequence::divisions();
    const auto& patterns = celvane::patterns();
    juce::String html = "<div class=\"wide\"><table class=\"catalogue\">\n<tr><th>#</th><th>Pattern</th><th>Steps</th>"
                        "<th>Step</th><th>Root</th><th>Swing</th></tr>\n";
    for (size_t i = 0; i < patterns.size(); ++i)
    {
        const auto& pattern = patterns[i];
        html << "<tr class=\"pattern\"><td>" << (int) i << "</td><td><a href=\"#pattern-" << (int) i << "\">"
             << escaped (pattern.name) << "</a></td><td>" << pattern.length << "</td><td>"
             << escaped (divisions[pattern.division]) << "</td><td>" << noteName (pattern.root) << " (" << pattern.root
             << ")</td><td>" << pattern.swing << " %</td></tr>\n";
    }
    html << "</table></div>\n";

    for (size_t i = 0; i < patterns.size(); ++i)
    {
        const auto& pattern = patterns[i];
        html << "<h4 id=\"pattern-" << (int) i << "\">" << (int) i << " " << escaped (pattern.name) << "</h4>\n<p class=\"meta\">"
             << pattern.length << " steps of " << escaped (divisions[pattern.division]) << ", root "
             << noteName (pattern.root) << ", swing " << pattern.swing << " %</p>\n<ol class=\"steps\">\n";
        // Stops at the pattern's length, so steps stored beyond it are not listed.
        for (int s = 0; s < pattern.length; ++s)
        {
            const auto& step = pattern.steps[(size_t) s];
            // A velocity of 0 is what marks a rest; the step's pitch, gate and repeats are then
            // left out, as they would describe a note that does not sound.
            if (step.velocity == 0)
            {
                html << "<li class=\"rest\"><b>rest</b></li>\n";
                continue;
            }
            // Pitch counts semitones from the root and octave adds twelves: root 48, pitch 7 and
            // octave 1 give 48 + 7 + 12 = 67, printed as G4. The repeat count appears only above
            // 1, for example as "x3".
            html << "<li><b>" << noteName (pattern.root + step.pitch + 12 * step.octave) << "</b> " << step.velocity
                 << "<br>" << step.gate << " %" << (step.repeats > 1 ? " x" + juce::String (step.repeats) : juce::String())
                 << "</li>\n";
        }
        html << "</ol>\n";
    }
    return html;
}

// Uses examples() as the list of families too, so the index, the headings and the players share
// one order. The index links and the heading ids both go through slug(), which must stay the same
// on both sides.
juce::String soundsTable()
{
    const auto& bank = celvane::bank();
    const auto all = examples();
    juce::String html = "<ul class=\"families\">\n";
    for (const auto& example : all)
    {
        int count = 0;
        for (const auto& sound : bank)
            count += example.family == sound.family ? 1 : 0;
        html << "<li><a href=\"#family-" << slug (example.family) << "\">" << escaped (example.family) << "</a> ("
             << count << ")</li>\n";
    }
    html << "</ul>\n";
    for (const auto& example : all)
    {
        // The player's source is the relative path from examples(), so the sound file must lie
        // under "sounds" beside the page. The printed command holds the arguments of the same
        // example, so a reader can render it again.
        html << "<h3 id=\"family-" << slug (example.family) << "\">" << escaped (example.family) << "</h3>\n"
             << "<p class=\"example\"><audio controls preload=\"metadata\" src=\"" << example.file << "\"></audio><br>"
             << escaped (example.sound) << " playing " << escaped (example.playing) << " (<code>celvane-render "
             << escaped (example.arguments.joinIntoString (" ")) << "</code>)</p>\n"
             << "<div class=\"wide\"><table class=\"catalogue\">\n<tr><th>#</th><th>Sound</th><th>Description</th></tr>\n";
        // Runs over the whole bank and filters by family, rather than numbering within the family,
        // so the number shown is the one the renderer's --sound argument takes.
        for (size_t i = 0; i < bank.size(); ++i)
            if (example.family == bank[i].family)
                html << "<tr class=\"sound\"><td>" << (int) i << "</td><td>" << escaped (bank[i].name) << "</td><td>"
                     << escaped (bank[i].description) << "</td></tr>\n";
        html << "</table></div>\n";
    }
    return html;
}

// Each module covers count neighbouring entries of the specs from firstParam on, and value k of a
// preset belongs to parameter firstParam + k. A preset's values must therefore keep the order of
// the specs, or numbers land under the wrong heading.
juce::String effectPresetsTable()
{
    juce::String html;
    for (const auto& module : celvane::effects)
    {
        html << "<h4>" << escaped (module.name) << "</h4>\n<div class=\"wide\"><table class=\"catalogue\">\n<tr><th>Preset</th>";
        for (int k = 0; k < module.count; ++k)
            html << "<th>" << escaped (celvane::specs[(size_t) (module.firstParam + k)].name) << "</th>";
        // The echo's clock division is held in its own field of the preset and not among the
        // values, so this module gets one more column. The heading and the rows test the same flag
        // to stay equally wide.
        const bool echo = module.firstParam == celvane::sound::echo;
        if (echo)
            html << "<th>Echo clock</th>";
        html << "</tr>\n";
        for (const auto& preset : module.presets)
        {
            html << "<tr><td>" << escaped (preset.name) << "</td>";
            // Formatted by the editor's own function, so a preset's value reads here as it does in
            // the parameter tables.
            for (int k = 0; k < module.count; ++k)
                html << "<td>" << escaped (CelvaneEditor::valueText (module.firstParam + k, preset.values[(size_t) k])) << "</td>";
            if (echo)
                html << "<td>" << celvane::echoClock::times[(size_t) preset.division].label << "</td>";
            html << "</tr>\n";
        }
        html << "</table></div>\n";
    }
    return html;
}

// The text comes from the renderer itself, so a changed option needs no edit here. It is escaped
// because a pre element still interprets angle brackets as tags.
juce::String renderUsage()
{
    return "<pre><code>" + escaped (render::usage()) + "</code></pre>\n";
}

// Hands the window's colours to the page as CSS variables on the root element, so a colour changed
// in celvane::look changes in the manual at its next build.
juce::String paletteCss()
{
    using namespace celvane::look;
    return ":root { --ground: " + hex (ground) + "; --panel: " + hex (panel) + "; --line: " + hex (line)
           + "; --ivory: " + hex (ivory) + "; --muted: " + hex (muted) + "; --copper: " + hex (copper)
           + "; --aqua: " + hex (aqua) + "; }";
}
} // namespace manual
