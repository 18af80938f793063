// A small reader of the README's Markdown: headings, paragraphs, tables, lists, code blocks and the inline
// forms; enough for the sections the manual quotes, nothing more.
#include "Markdown.h"

namespace manual
{
namespace
{
// Counts the leading #s and asks for a space after them: "## Sounds" gives 2, "#include" gives 0.
// In a line of #s alone the index meets the string's end, which is no space, so that gives 0 too.
int headingLevel (const juce::String& line)
{
    int level = 0;
    while (level < line.length() && line[level] == '#')
        ++level;
    return level > 0 && line[level] == ' ' ? level : 0;
}

/** Cells of one table row; an escaped bar "\|" stays in its cell. */
juce::StringArray cells (const juce::String& row)
{
    juce::StringArray result;
    juce::String cell;
    // With the opening bar gone, each unescaped bar ends a cell: "| a | b \| c |" gives "a" and "b
    // | c".
    const auto text = row.trim().trimCharactersAtStart ("|");
    for (int i = 0; i < text.length(); ++i)
    {
        if (text[i] == '\\' && i + 1 < text.length() && text[i + 1] == '|')
        {
            cell << '|';
            ++i;
        }
        else if (text[i] == '|')
        {
            result.add (cell.trim());
            cell.clear();
        }
        else
            cell << text[i];
    }
    // Only a row without its closing bar still has text here.
    if (cell.trim().isNotEmpty())
        result.add (cell.trim());
    return result;
}

juce::String link (const juce::String& label, const juce::String& target)
{
    // "#midi" and full addresses stay as they are; "docs/a.md" becomes "../../docs/a.md". The
    // label goes back through inlineMarkdown, where bold and italic start afresh.
    const bool inside = target.startsWithChar ('#') || target.contains ("://");
    return "<a href=\"" + escaped (inside ? target : "../../" + target) + "\">" + inlineMarkdown (label) + "</a>";
}
} // namespace

juce::String escaped (const juce::String& text)
{
    // The ampersand has to go first, or those of the other replacements would be escaped again.
    return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;");
}

juce::String inlineMarkdown (const juce::String& text)
{
    juce::String html;
    bool bold = false, italic = false;
    // A form that matches moves i past itself and continues; a character that fits none falls
    // through to the escaping at the loop's end.
    for (int i = 0; i < text.length();)
    {
        const auto c = text[i];
        if (c == '`')
        {
            // A backtick without a partner gives -1 and is printed as it stands. Text between two
            // is escaped but not parsed, so stars in code stay stars.
            const int end = text.indexOfChar (i + 1, '`');
            if (end > i)
            {
                html << "<code>" << escaped (text.substring (i + 1, end)) << "</code>";
                i = end + 1;
                continue;
            }
        }
        // Tested before the single star, which would otherwise take the pair for italics.
        if (c == '*' && text[i + 1] == '*')
        {
            html << (bold ? "</strong>" : "<strong>");
            bold = ! bold;
            i += 2;
            continue;
        }
        // An opening star needs something other than a space after it, so "2 * 3" keeps its star;
        // once italics are open, the next single star closes them.
        if (c == '*' && (italic || (i + 1 < text.length() && text[i + 1] != ' ')))
        {
            html << (italic ? "</em>" : "<em>");
            italic = ! italic;
            ++i;
            continue;
        }
        if (c == '[')
        {
            const int close = text.indexOf (i, "](");
            // Without "](" both are -1, and without ")" end is -1 and close is not, so the one
            // comparison below refuses both.
            const int end = close > i ? text.indexOfChar (close + 2, ')') : -1;
            if (end > close)
            {
                html << link (text.substring (i + 1, close), text.substring (close + 2, end));
                i = end + 1;
                continue;
            }
        }
        html << escaped (juce::String::charToString (c));
        ++i;
    }
    if (italic)
        html << "</em>";
    if (bold)
        html << "</strong>";
    return html;
}

juce::String markdownSection (const juce::String& markdown, const juce::String& heading, const juce::String& until,
                             juce::String& error)
{
    const auto lines = juce::StringArray::fromLines (markdown);
    // The whole line must equal heading, case included; the first match counts.
    const int start = lines.indexOf (heading);
    if (start < 0)
    {
        error = "the README has no heading \"" + heading + "\"";
        return {};
    }

    juce::String html;
    juce::StringArray paragraph;
    // Called before a block is written, so that the paragraph gathered so far comes out ahead of
    // it.
    const auto flush = [&] {
        if (! paragraph.isEmpty())
            html << "<p>" << inlineMarkdown (paragraph.joinIntoString (" ")) << "</p>\n";
        paragraph.clear();
    };

    for (int i = start + 1; i < lines.size(); ++i)
    {
        // Lines taken by the code, table and list loops below do not pass this test, so a shell
        // comment such as "# build" in a code block does not end the section.
        const auto line = lines[i];
        if (headingLevel (line) > 0 || (until.isNotEmpty() && line.startsWith (until)))
            break;
        if (line.startsWith ("```"))
        {
            flush();
            html << "<pre><code>";
            // Stops on the closing fence, which the outer ++i then steps over; an unclosed block
            // runs to the end of the text.
            for (++i; i < lines.size() && ! lines[i].startsWith ("```"); ++i)
                html << escaped (lines[i]) << "\n";
            html << "</code></pre>\n";
        }
        else if (line.startsWithChar ('|'))
        {
            flush();
            html << "<div class=\"wide\"><table>\n";
            bool head = true;
            for (; i < lines.size() && lines[i].startsWithChar ('|'); ++i)
            {
                const auto row = cells (lines[i]);
                if (row.size() > 0 && row[0].containsOnly ("-: "))
                    continue; // the rule under the head
                html << "<tr>";
                for (const auto& cell : row)
                    html << (head ? "<th>" : "<td>") << inlineMarkdown (cell) << (head ? "</th>" : "</td>");
                html << "</tr>\n";
                head = false;
            }
            // The loop above stops one line past the table, which the outer ++i would skip. With
            // rows at 10 to 13 it stops at 14, goes back to 13, and the outer loop reads 14.
            --i;
            html << "</table></div>\n";
        }
        else if (line.startsWith ("- "))
        {
            flush();
            html << "<ul>\n";
            for (; i < lines.size() && lines[i].startsWith ("- "); ++i)
            {
                juce::String item = lines[i].substring (2);
                // Indented lines that are not blank continue the item; ++i takes them, so the for
                // loop goes on after the last one.
                while (i + 1 < lines.size() && lines[i + 1].startsWith ("  ") && lines[i + 1].trim().isNotEmpty())
                    item << " " << lines[++i].trim();
                html << "<li>" << inlineMarkdown (item) << "</li>\n";
            }
            --i;
            html << "</ul>\n";
        }
        else if (line.startsWith ("!["))
            flush(); // the manual shows its own pictures
        else if (line.trim().isEmpty())
            flush();
        else
            paragraph.add (line.trim());
    }
    // A section that ends in a paragraph has no later block to write it out.
    flush();
    return html;
}
} // namespace manual
