// celvane-manual: writes the user's manual, one HTML page, from the hand-written fragments in
// docs/manual/src and the tables of the code. A fragment asks for a generated part with a marker
// comment, <!--@name argument--> (a README section: <!--@readme "## HEADING" until "LINE START"-->); the pictures and sounds the page shows are made by
// scripts/make-manual.sh, which also runs this. Needs a display (xvfb-run): it reads the window.
#include <cstring>
#include <iostream>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Markdown.h"
#include "Sections.h"

#include "content/Bank.h"
#include "harmony/Harmony.h"
#include "sequence/Patterns.h"
#include "theory/Theory.h"

namespace
{
juce::String usage()
{
    return "usage: celvane-manual [--source FOLDER] [--readme FILE] [--out FILE]\n"
           "       celvane-manual --list-examples\n"
           "  --source         the hand-written fragments, *.html in name order (default docs/manual/src)\n"
           "  --readme         the README whose sections the fragments quote (default README.md)\n"
           "  --out            where the page goes (default docs/manual/index.html)\n"
           "  --list-examples  one line per family's audio example: the file (relative to the page),\n"
           "                   a tab, and the celvane-render arguments that make it\n";
}

// The defaults start at the working directory, so a run without options has to start in the
// repository's root.
struct Options
{
    juce::File source { juce::File::getCurrentWorkingDirectory().getChildFile ("docs/manual/src") };
    juce::File readme { juce::File::getCurrentWorkingDirectory().getChildFile ("README.md") };
    juce::File out { juce::File::getCurrentWorkingDirectory().getChildFile ("docs/manual/index.html") };
    bool listExamples = false;
};

// Reads from left to right, so a repeated option keeps its last value. On false, error says why
// and options may be half filled; main then stops before using them.
bool parse (const juce::StringArray& arguments, Options& options, juce::String& error)
{
    for (int i = 0; i < arguments.size(); ++i)
    {
        // A reference to the element, not to position i: it still names the option after ++i below
        // has moved on to the value.
        const auto& argument = arguments[i];
        if (argument == "--list-examples")
        {
            options.listExamples = true;
            continue;
        }
        // Each option but --list-examples takes a value, so another word at the very end fails
        // here before its name is looked at; the message covers both causes.
        if (i + 1 >= arguments.size())
        {
            error = "unknown option or missing value: " + argument;
            return false;
        }
        // An absolute path passes through getChildFile as it is; a relative one starts at the
        // working directory.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (arguments[++i]);
        if (argument == "--source")
            options.source = file;
        else if (argument == "--readme")
            options.readme = file;
        else if (argument == "--out")
            options.out = file;
        else
        {
            error = "unknown option: " + argument;
            return false;
        }
    }
    return true;
}

/** The page's contents list: every h2 with an id, and the h3s below it; the list's own heading and the
    families of sounds (the sounds section lists those itself) left out. */
juce::String contents (const juce::String& page)
{
    // Expects an h2 ahead of the first h3: the nested lists and the closing tags at the end count
    // on an open item.
    juce::String html = "<ol class=\"contents\">\n";
    bool inner = false;
    // Each search starts at at + 1, so continue goes on to the next tag. Closing tags do not
    // match, as a slash follows their bracket; head or hr do, and the level check drops them.
    for (int at = page.indexOf ("<h"); at >= 0; at = page.indexOf (at + 1, "<h"))
    {
        const auto level = page[at + 2];
        if ((level != '2' && level != '3') || ! page.substring (at + 3).startsWith (" id=\""))
            continue;
        // The N stands for the level's digit; only the length, 8, matters. For a heading that
        // opens at 100 the id starts at 108.
        const int idStart = at + (int) std::strlen ("<hN id=\"");
        const auto id = page.substring (idStart, page.indexOfChar (idStart, '"'));
        if (id.startsWith ("family-") || id == "contents")
            continue;
        // Taken as HTML from the finished page, so entities and inline tags go into the list
        // unchanged and must not be escaped again.
        const int textStart = page.indexOfChar (at, '>') + 1;
        const auto text = page.substring (textStart, page.indexOf (textStart, "</h"));
        if (level == '2')
        {
            // The nested list closes before the test below, which looks at how html ends: a link
            // or a nested list means the previous h2's item is still open. For the first h2 html
            // ends in a newline, so nothing is closed.
            if (inner)
                html << "</ol>";
            if (html.endsWith ("</a>") || html.endsWith ("</ol>"))
                html << "</li>\n";
            html << "<li><a href=\"#" << id << "\">" << text << "</a>";
            inner = false;
        }
        else
        {
            // The h2's item stays open until the next h2 or the end, so this list nests inside it;
            // only the first h3 under an h2 opens the list.
            html << (inner ? "" : "\n<ol>") << "<li><a href=\"#" << id << "\">" << text << "</a></li>";
            inner = true;
        }
    }
    if (inner)
        html << "</ol>";
    return html << "</li>\n</ol>\n";
}

int run (const Options& options)
{
    // Returns the exit code for a failed run, 1; main keeps 2 for bad arguments.
    const auto fail = [] (const juce::String& message) {
        std::cerr << "celvane-manual: " << message << std::endl;
        return 1;
    };

    auto fragments = options.source.findChildFiles (juce::File::findFiles, false, "*.html");
    if (fragments.isEmpty())
        return fail ("no *.html fragments in " + options.source.getFullPathName());
    // The folder search promises no order, and the fragments are joined as they stand here, so the
    // sort decides the order of the page. Names compare as text: "10-x.html" comes before
    // "2-x.html".
    std::sort (fragments.begin(), fragments.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileName() < b.getFileName();
    });
    juce::String text;
    for (const auto& fragment : fragments)
        text << fragment.loadFileAsString();
    const auto readme = options.readme.loadFileAsString();
    if (readme.isEmpty())
        return fail ("cannot read " + options.readme.getFullPathName());

    // One instance serves the whole page, because it remembers which parameters its tables have
    // shown and is asked for the rest at the end.
    manual::Instrument instrument;
    // The words a count marker accepts; any other word makes it an unknown marker.
    const std::map<juce::String, int> counts {
        { "parameters", instrument.parameterCount() },
        { "sounds", (int) celvane::bank().size() },
        { "families", (int) manual::examples().size() },
        { "patterns", (int) celvane::patterns().size() },
        { "scales", (int) theory::scales().size() },
        { "chords", (int) theory::chords().size() },
        { "progressions", celvane::Harmony::numProgressions },
    };

    juce::String page, error;
    int at = 0;
    // Copies the text before each marker, then writes the generated part in the marker's place; at
    // is the first character not yet dealt with.
    for (int marker = text.indexOf ("<!--@"); marker >= 0; marker = text.indexOf (at, "<!--@"))
    {
        page << text.substring (at, marker);
        const int end = text.indexOf (marker, "-->");
        if (end < 0)
            return fail ("an unclosed marker: " + text.substring (marker, marker + 40));
        // For a version marker that starts at 1, the end sign is at 13: body is characters 6 to 12
        // and at becomes 16.
        at = end + 3;
        const auto body = text.substring (marker + 5, end).trim();
        // Without a space the first call gives the whole body and the second nothing, so a bare
        // name has an empty argument.
        const auto name = body.upToFirstOccurrenceOf (" ", false, false);
        const auto argument = body.fromFirstOccurrenceOf (" ", false, false).trim().unquoted();

        // The loop searches text, not page, so this marker can be written back without being met
        // again.
        if (name == "contents")
            page << "<!--@contents-->"; // filled in once every heading is there
        else if (name == "palette")
            page << manual::paletteCss();
        else if (name == "view")
            page << instrument.view (argument, error);
        else if (name == "pads")
            page << instrument.pads();
        else if (name == "steps")
            page << instrument.steps();
        else if (name == "scales")
            page << manual::scalesTable();
        else if (name == "chords")
            page << manual::chordsTable();
        else if (name == "progressions")
            page << manual::progressionsTable();
        else if (name == "patterns")
            page << manual::patternsTable();
        else if (name == "sounds")
            page << manual::soundsTable();
        else if (name == "effects")
            page << manual::effectPresetsTable();
        else if (name == "render-usage")
            page << manual::renderUsage();
        else if (name == "version")
            page << JucePlugin_VersionString;
        else if (name == "readme")
        {
            // "HEADING" [until "START OF A LINE"]
            juce::StringArray words;
            // The quote character keeps a heading with spaces as one token, its quotes still on
            // it. The marker's name is the first word, so a heading alone makes 2 words and a
            // heading with until makes 4.
            words.addTokens (body, " ", "\"");
            words.removeEmptyStrings();
            const auto until = words.size() == 4 && words[2] == "until" ? words[3].unquoted() : juce::String();
            if (words.size() != 2 && until.isEmpty())
                error = "a README marker takes a heading and perhaps until \"TEXT\": <!--@" + body + "-->";
            else
                page << manual::markdownSection (readme, words[1].unquoted(), until, error);
        }
        else if (name == "count" && counts.count (argument) > 0)
            page << counts.at (argument);
        else
            error = "unknown marker <!--@" + body + "-->";
        // view and markdownSection report through error too, so one check after each marker stops
        // the run at the first failure, before anything is written.
        if (error.isNotEmpty())
            return fail (error);
    }
    // What follows the last marker, or the whole text if there was none. It has to be added before
    // contents reads the page, or the last headings would be missing from the list.
    page << text.substring (at);
    page = page.replace ("<!--@contents-->", contents (page));

    // Every parameter the host sees has its row or cell, or the page is not the whole instrument.
    if (const auto missing = instrument.unshown(); ! missing.isEmpty())
        return fail ("the fragments show no table for " + juce::String (missing.size()) + " parameters: "
                     + missing.joinIntoString (", ", 0, 12));

    // The temporary file below lies beside the target, so the folder must exist first; a folder
    // already there counts as success.
    if (! options.out.getParentDirectory().createDirectory())
        return fail ("cannot create " + options.out.getParentDirectory().getFullPathName());
    // The page is moved over the target only once it is written in full, so a failed write leaves
    // the previous page as it was.
    juce::TemporaryFile temporary (options.out);
    if (! temporary.getFile().replaceWithText (page, false, false, "\n") || ! temporary.overwriteTargetFileWithTemporary())
        return fail ("cannot write " + options.out.getFullPathName());
    std::cout << options.out.getFullPathName() << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (argv[i]);

    Options options;
    juce::String error;
    // Help wins wherever it stands, even among arguments that parse would reject.
    if (arguments.contains ("--help") || arguments.contains ("-h"))
    {
        std::cout << usage();
        return 0;
    }
    if (! parse (arguments, options, error))
    {
        std::cerr << "celvane-manual: " << error << "\n" << usage();
        return 2;
    }
    // Answered before the GUI is set up, so the list needs no display.
    if (options.listExamples)
    {
        for (const auto& example : manual::examples())
            std::cout << example.file << "\t" << example.arguments.joinIntoString (" ") << "\n";
        return 0;
    }
    // Has to outlive the Instrument made in run; as a local of main it is taken down after run has
    // returned.
    juce::ScopedJuceInitialiser_GUI gui;
    return run (options);
}
