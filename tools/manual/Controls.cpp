// The window's controls as the manual lists them: each view of a fresh window is shown in turn, and
// every control that moves a parameter is read from it, so a control moved, added or renamed in the
// window moves in the manual too. Values are those of a new instance (factory sound 0).
#include "Sections.h"

#include "Markdown.h"

#include "editor/Editor.h"
#include "editor/HarmonyPanel.h"
#include "harmony/Harmony.h"
#include "parameters/Sentences.h"
#include "processor/CelvaneProcessor.h"
#include "sequence/Sequence.h"
#include "theory/Theory.h"

#include <algorithm>

namespace manual
{
namespace
{
// One state of the window to visit. The key also names the view's entries in the maps of titles
// and controls, so it has to be unique.
struct View
{
    const char* key; // the snapshot's file stem
    int page;
    int pair;    // module pair of the "Space" page, -1 elsewhere
    bool timing; // the chords page's timing view
};

// The order decides where a control is listed: a parameter shown on several views goes to the
// first of them. "chords" comes before "chords-timing", so the latter lists only what the timing
// view adds.
constexpr View views[] {
    { "layers", 0, -1, false },  { "motion", 1, -1, false },  { "space-0", 2, 0, false },
    { "space-1", 2, 1, false },  { "space-2", 2, 2, false },  { "chords", 3, -1, false },
    { "chords-timing", 3, -1, true }, { "strike", 4, -1, false }, { "steps", 5, -1, false },
};

// Must differ from the keys of the views, since it shares their maps. view() recognises it and
// leaves out the picture.
constexpr const char* alwaysKey = "always";

// Lists longer than this are named by their count and a link to their table.
constexpr int longestChoiceList = 18;

/** The shortest text that gives a float parameter's value: 2200, 0.006, 1.1. */
juce::String number (double value)
{
    // Counts the digits before the point, then allows up to four decimals but no more than six
    // digits together. 2200 has four, so it is written 2200.00 and trimmed to 2200; 0.006 counts
    // as one, is written 0.0060 and trimmed to 0.006. Values below 1 skip the logarithm, which has
    // no finite result for 0.
    const auto magnitude = std::abs (value);
    const int whole = magnitude >= 1.0 ? (int) std::floor (std::log10 (magnitude)) + 1 : 1;
    auto text = juce::String (value, juce::jlimit (0, 4, 6 - whole), false);
    // Only text with a point is trimmed; a whole number such as 100 would otherwise lose its zeros
    // and read 1.
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    // A tiny negative value such as -0.00001 rounds to -0.0000 and is trimmed to "-0", which would
    // look like a distinct value.
    return text == "-0" ? juce::String ("0") : text;
}

juce::String noteName (int note)
{
    return juce::MidiMessage::getMidiNoteName (note, true, true, 4);
}

// The position of a sound value in the specs, which is also the number CelvaneEditor::valueText
// expects; -1 for a parameter that is not a sound value.
int soundRow (const juce::String& id)
{
    for (int i = 0; i < celvane::numSoundValues; ++i)
        if (id == celvane::specs[(size_t) i].id)
            return i;
    return -1;
}

// The digit after "step" tells the fields of single steps from other ids that merely begin with
// the same word. The constructor leaves the ids found here to steps().
bool isStepId (const juce::String& id)
{
    return id.startsWith ("step") && id.substring (4, 5).containsOnly ("0123456789");
}

bool isPadId (const juce::String& id)
{
    return id.startsWith ("padDegree") || id.startsWith ("padShape");
}

// The size is passed along because it counts bytes, and the text is decoded as UTF-8 so that
// characters outside ASCII survive.
juce::String sentenceOf (const juce::String& id)
{
    const auto text = celvane::sentence (id.toStdString());
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

// Looks at direct children only and returns the first match, or null. The constructor carries on
// without the control in that case.
juce::Component* findNamed (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return child;
    return nullptr;
}

struct Control
{
    juce::String id;
    juce::Point<int> at; // top left in the window
};

/** Every visible control below parent that moves a parameter. */
void collect (juce::Component& parent, juce::Component& window, std::vector<Control>& found)
{
    for (auto* child : parent.getChildren())
    {
        // A hidden component is skipped with everything inside it, which is how the controls of
        // the pages not shown stay out of the list.
        if (! child->isVisible())
            continue;
        // A control may be learnable yet have no parameter at the moment; its id is then empty and
        // it is not listed. Positions are converted to the window's coordinates so that controls
        // from different panels can be compared.
        if (auto* learnable = dynamic_cast<celvane::LearnableControl*> (child))
            if (learnable->learnedParameterId().isNotEmpty())
                found.push_back ({ learnable->learnedParameterId(), window.getLocalPoint (child, juce::Point<int>()) });
        // Descends into learnable controls as well, since one may contain others.
        collect (*child, window, found);
    }
}

/** In reading order: rows of the window from the top, each from the left. */
juce::StringArray inReadingOrder (std::vector<Control> found)
{
    // Rows are fixed bands counted from the top, so y = 50 and y = 70 both fall in band 2.
    // Comparing bands instead of distances keeps the order consistent, which the sort requires:
    // with a distance test, a could tie with b and b with c while a and c did not.
    constexpr int rowHeight = 24; // controls within one text line of each other share a row
    // Stable, so controls at the same place keep the order in which collect() found them.
    std::stable_sort (found.begin(), found.end(), [] (const Control& a, const Control& b) {
        const int rowA = a.at.y / rowHeight, rowB = b.at.y / rowHeight;
        return rowA != rowB ? rowA < rowB : a.at.x < b.at.x;
    });
    juce::StringArray ids;
    // A parameter moved by two controls is listed once, at the place of the first.
    for (const auto& control : found)
        ids.addIfNotAlreadyThere (control.id);
    return ids;
}

const juce::String tableHead = "<div class=\"wide\"><table class=\"controls\">\n<tr><th>Control</th><th>Range</th>"
                               "<th>New instance</th><th>Table default<br>(where different)</th><th>What it does</th></tr>\n";
} // namespace

// Opens a window, walks through the views and keeps only the texts and ids, so the window can go
// at the end while the processor stays for the values. The user folder is redirected before the
// processor is created in the body; the other way round, the processor would start with the real
// folder in place.
Instrument::Instrument()
    : userFolder ("celvane-manual"),
      // A fresh, empty user folder: nothing of the user's own reaches the manual.
      userData (std::make_unique<celvane::userData::ScopedRoot> (userFolder.getFile()))
{
    processor = std::make_unique<CelvaneProcessor>();
    CelvaneEditor window (*processor);
    window.setSize (CelvaneEditor::designWidth, CelvaneEditor::designHeight);
    window.setVisible (true);

    // Both lookups give null if the control is missing or of another type, and each use below
    // tests for that.
    auto* pairs = dynamic_cast<juce::ComboBox*> (findNamed (window, "Space modules"));
    auto* chords = dynamic_cast<HarmonyPanel*> (findNamed (window, "Chords"));
    std::map<juce::String, juce::StringArray> seen;
    for (const auto& view : views)
    {
        window.showPage (view.page);
        // ComboBox ids start at 1, because 0 means nothing selected, so pair 0 is id 1. The
        // notification is synchronous so that the modules have changed before collect() reads the
        // window; a later message would arrive only after the loop.
        if (view.pair >= 0 && pairs != nullptr)
            pairs->setSelectedId (view.pair + 1, juce::sendNotificationSync);
        if (chords != nullptr)
            chords->showTiming (view.timing);

        juce::String title;
        if (auto* tab = dynamic_cast<juce::Button*> (window.findChildWithID ("tab" + juce::String (view.page))))
            title = tab->getButtonText();
        // Takes an index counted from 0, unlike the selected id above, so the pair is used as it
        // is.
        if (view.pair >= 0 && pairs != nullptr)
            title << ": " << pairs->getItemText (view.pair);
        if (view.timing)
            title << ": strum timing";
        viewTitles[view.key] = title;

        // Must follow the page, pair and timing changes, since collect() sees only what is visible
        // at this moment.
        std::vector<Control> found;
        collect (window, window, found);
        seen[view.key] = inReadingOrder (found);
    }
    if (chords != nullptr)
        chords->showTiming (false);

    // What every view shows (header, banner and footer) is listed once, apart from the pages.
    juce::StringArray always = seen[views[0].key];
    // Starts from the controls of the first view and strikes out those that another view lacks,
    // which leaves what they all share. The inner loop counts down so that a removal does not
    // shift the entries still to be tested.
    for (const auto& view : views)
        for (int i = always.size(); --i >= 0;)
            if (! seen[view.key].contains (always[i]))
                always.remove (i);
    viewControls[alwaysKey] = always;
    viewTitles[alwaysKey] = "Header, banner and footer";

    // Starts with the shared controls, so they are not repeated under a page, and grows as ids are
    // placed. Step and pad parameters are held back because steps() and pads() print them as
    // grids.
    juce::StringArray placed = always;
    for (const auto& view : views)
        for (const auto& id : seen[view.key])
            if (! placed.contains (id) && ! isStepId (id) && ! isPadId (id))
            {
                // The entry is created with its first id, so a view that adds nothing has a title
                // but no entry here. view() depends on that difference.
                viewControls[view.key].add (id);
                placed.add (id);
            }
}

Instrument::~Instrument() = default;

// Counts the processor's whole list, including parameters that are not RangedAudioParameter, which
// unshown() passes over.
int Instrument::parameterCount() const
{
    return processor->getParameters().size();
}

// Reports the parameters that neither row() nor cell() has written so far. Call it after the
// views, the pads and the steps have been produced; before that, parameters still to come count as
// missing.
juce::StringArray Instrument::unshown() const
{
    juce::StringArray missing;
    for (auto* base : processor->getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base))
            if (shown.count (parameter->getParameterID()) == 0)
                missing.add (parameter->getParameterID());
    return missing;
}

// Expects the value in the parameter's own units, not the 0 to 1 form the host sees. A choice
// gives the name at that index, a sound value the editor's text, and the rest a number with its
// unit. The result is already escaped, so callers must not escape it again.
juce::String Instrument::valueOf (const juce::RangedAudioParameter& parameter, float value) const
{
    const auto id = parameter.getParameterID();
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return escaped (choice->choices[juce::roundToInt (value)]);
    if (const int row = soundRow (id); row >= 0)
        return escaped (CelvaneEditor::valueText (row, value)); // as the dial shows it
    auto text = number (value);
    if (const auto unit = CelvaneProcessor::unitOf (parameter); unit.isNotEmpty())
        text << " " << unit;
    // The sequence's root is stored as a note number, so its name is added: 48 becomes "48 (C3)".
    if (id == "seqRoot")
        text << " (" << noteName (juce::roundToInt (value)) << ")";
    return escaped (text);
}

// Returns finished HTML, as the lists may hold links, so it must not be escaped by the caller.
juce::String Instrument::rangeOf (const juce::RangedAudioParameter& parameter) const
{
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        const auto& names = choice->choices;
        const auto& scales = theory::scales();
        // The list of scales is recognised by its length and first name, not by the parameter's
        // id, so a choice of scales must offer the whole table in its own order to get the link.
        if (names.size() == (int) scales.size() && names[0] == scales[0].name)
            return "one of the " + juce::String (names.size()) + " <a href=\"#scales\">scales</a>";
        // A long list that is not the scales is taken to be the chords. If its first name is not
        // the first chord's, that name is an extra entry put in front and is written out, followed
        // by "or one of the" chords. A new long list of another kind needs its own case before
        // this one.
        if (names.size() > longestChoiceList)
        {
            const auto first = names[0] == theory::chords()[0].name ? juce::String() : escaped (names[0]) + " or ";
            return first + "one of the " + juce::String ((int) theory::chords().size()) + " <a href=\"#chords\">chords</a>";
        }
        juce::StringArray items;
        for (const auto& name : names)
            items.add (escaped (name));
        return "<span class=\"choices\">" + items.joinIntoString (", ") + "</span>";
    }
    const auto& range = parameter.getNormalisableRange();
    auto text = number (range.start) + " to " + number (range.end);
    if (const auto unit = CelvaneProcessor::unitOf (parameter); unit.isNotEmpty())
        text << " " << unit;
    // Says that only whole numbers can be set, since the two limits would look the same for a
    // float parameter, for example "1 to 32".
    if (dynamic_cast<const juce::AudioParameterInt*> (&parameter) != nullptr)
        text << ", whole";
    return escaped (text);
}

// Writes one table row and also marks the parameter as shown, which unshown() relies on. The new
// instance's value and the table's default differ where factory sound 0 sets something else. They
// are compared as text, so a difference too small to be seen in the formatted value leaves the
// default column empty.
juce::String Instrument::row (const juce::RangedAudioParameter& parameter)
{
    const auto id = parameter.getParameterID();
    shown.insert (id);
    const auto& range = parameter.getNormalisableRange();
    // getValue() and getDefaultValue() run from 0 to 1 and are converted through the range first,
    // as valueOf() expects real units.
    const auto now = valueOf (parameter, range.convertFrom0to1 (parameter.getValue()));
    const auto initial = valueOf (parameter, range.convertFrom0to1 (parameter.getDefaultValue()));
    return "<tr id=\"param-" + escaped (id) + "\" class=\"param\"><td><strong>" + escaped (parameter.getName (64))
           + "</strong><br><code>" + escaped (id) + "</code></td><td>" + rangeOf (parameter) + "</td><td>" + now
           + "</td><td>" + (initial == now ? juce::String() : initial) + "</td><td>" + escaped (sentenceOf (id))
           + "</td></tr>\n";
}

// Has three outcomes: an unknown key sets the error and returns nothing; a known view without
// controls of its own returns only its picture; otherwise the table follows. The error is left
// untouched on success, so the caller must pass it in empty.
juce::String Instrument::view (const juce::String& key, juce::String& error)
{
    const auto found = viewControls.find (key);
    if (found == viewControls.end() && viewTitles.count (key) == 0)
    {
        error = "the window has no view " + key;
        return {};
    }
    juce::String html;
    // The shared controls belong to no single page and have no picture. The size given is the one
    // the constructor sets the window to.
    if (key != alwaysKey)
        html << "<figure><img src=\"pictures/" << key << ".png\" width=\"" << CelvaneEditor::designWidth
             << "\" height=\"" << CelvaneEditor::designHeight << "\" alt=\"The window's " << escaped (viewTitles[key])
             << " page\"><figcaption>" << escaped (viewTitles[key]) << "</figcaption></figure>\n";
    if (found == viewControls.end() || found->second.isEmpty())
        return html;
    html << tableHead;
    for (const auto& id : found->second)
        if (auto* parameter = processor->parameters.getParameter (id))
            html << row (*parameter);
    return html << "</table></div>\n";
}

// The small form of row() for the grids: it shows the value alone and keeps the explanation in the
// title attribute. It marks the parameter as shown too, and uses the same "param-" id, so a
// parameter must go through only one of the two or the page has the id twice.
juce::String Instrument::cell (const juce::RangedAudioParameter& parameter)
{
    const auto id = parameter.getParameterID();
    shown.insert (id);
    const auto& range = parameter.getNormalisableRange();
    return "<td id=\"param-" + escaped (id) + "\" class=\"param\" title=\"" + escaped (sentenceOf (id)) + "\">"
           + valueOf (parameter, range.convertFrom0to1 (parameter.getValue())) + "</td>";
}

// Describes the two fields once, on pad 1, then gives the values of each pad in a grid. Only the
// grid's cells mark parameters as shown, so it must cover each pad even though the description
// speaks for them all.
juce::String Instrument::pads()
{
    auto& parameters = processor->parameters;
    juce::String html = "<div class=\"wide\"><table class=\"fields\">\n<tr><th>Field</th><th>Range</th>"
                        "<th>What it does (pad 1; every pad alike)</th></tr>\n";
    for (bool shape : { false, true })
    {
        const auto& first = *parameters.getParameter (celvane::Harmony::padId (shape, 0));
        // Keeps only what follows the first "1 " in the name, so "Pad 1 Degree" would read
        // "Degree". A name without that text would leave the field's heading empty.
        html << "<tr><td>" << escaped (first.getName (64).fromFirstOccurrenceOf ("1 ", false, false)) << "<br><code>"
             << escaped (celvane::Harmony::padId (shape, 0)) << " .. "
             << escaped (celvane::Harmony::padId (shape, celvane::Harmony::numPads - 1)) << "</code></td><td>"
             << rangeOf (first) << "</td><td>" << escaped (sentenceOf (first.getParameterID())) << "</td></tr>\n";
    }
    html << "</table></div>\n<div class=\"wide\"><table class=\"grid\">\n<tr><th>Pad</th><th>Degree</th><th>Chord</th>"
            "<th>Sounds as (key of a new instance)</th></tr>\n";
    for (int pad = 0; pad < celvane::Harmony::numPads; ++pad)
        html << "<tr><td>" << pad + 1 << "</td>" << cell (*parameters.getParameter (celvane::Harmony::padId (false, pad)))
             << cell (*parameters.getParameter (celvane::Harmony::padId (true, pad))) << "<td>"
             << escaped (processor->harmony.padName (pad)) << "</td></tr>\n";
    return html << "</table></div>\n";
}

// Built like pads(): each field is described once on step 1, then a grid gives the values of the
// steps. The last column works out what a step plays from the root, the length and the step's own
// fields.
juce::String Instrument::steps()
{
    using celvane::Sequence;
    auto& parameters = processor->parameters;
    juce::String html = "<div class=\"wide\"><table class=\"fields\">\n<tr><th>Field</th><th>Range</th>"
                        "<th>What it does (step 1; every step alike)</th></tr>\n";
    for (int field = 0; field < Sequence::numFields; ++field)
    {
        const auto& first = *parameters.getParameter (Sequence::id (0, field));
        // The ids "step1" and "step32" are written out here, while the grid below runs to
        // celvane::maxSteps, so a change to that constant has to be carried over to this text.
        html << "<tr><td>" << escaped (first.getName (64).fromFirstOccurrenceOf ("1 ", false, false)) << "<br><code>step1"
             << Sequence::fieldIds[(size_t) field] << " .. step32" << Sequence::fieldIds[(size_t) field] << "</code></td><td>"
             << rangeOf (first) << "</td><td>" << escaped (sentenceOf (first.getParameterID())) << "</td></tr>\n";
    }
    html << "</table></div>\n<div class=\"wide\"><table class=\"grid\">\n<tr><th>Step</th>";
    for (const auto* field : Sequence::fieldIds)
        html << "<th>" << field << "</th>";
    html << "<th>Plays</th></tr>\n";

    // Gives a field in its own units, rounded to a whole number because the conversion from 0 to 1
    // works in floats and the note below is exact integer arithmetic.
    const auto value = [&] (int step, int field) {
        auto* parameter = parameters.getParameter (Sequence::id (step, field));
        return juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue()));
    };
    const auto root = juce::roundToInt (parameters.getParameter ("seqRoot")->convertFrom0to1 (parameters.getParameter ("seqRoot")->getValue()));
    const auto length = juce::roundToInt (parameters.getParameter ("seqLength")->convertFrom0to1 (parameters.getParameter ("seqLength")->getValue()));
    // Runs past the sequence's length to the last step there is, because cell() must mark those
    // parameters as shown as well. Steps count from 0, so with a length of 16 the rows numbered 17
    // and up are marked as beyond it.
    for (int step = 0; step < celvane::maxSteps; ++step)
    {
        html << "<tr" << (step >= length ? " class=\"beyond\"" : "") << "><td>" << step + 1 << "</td>";
        for (int field = 0; field < Sequence::numFields; ++field)
            html << cell (*parameters.getParameter (Sequence::id (step, field)));
        // The same sum as in the pattern list: root 36, pitch 3 and octave 1 give 36 + 3 + 12 =
        // 51, printed as D#3.
        const int note = root + value (step, Sequence::pitchField) + 12 * value (step, Sequence::octaveField);
        // The length is tested first, so a silent step past the end reads as beyond the length and
        // not as a rest.
        html << "<td>" << (step >= length ? juce::String ("beyond the length")
                           : value (step, Sequence::velocityField) == 0 ? juce::String ("rest")
                                                                         : noteName (note))
             << "</td></tr>\n";
    }
    return html << "</table></div>\n";
}
} // namespace manual
