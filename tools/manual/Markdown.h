// The few Markdown forms the README uses, turned into HTML, so the manual can show a README section
// (the MIDI table, the file folders) without a second copy of its text.
#pragma once

#include <juce_core/juce_core.h>

namespace manual
{
/** Text with &, <, > and " escaped for HTML. */
juce::String escaped (const juce::String& text);

/** One line of Markdown text as HTML: code spans, bold, italics and links. Links into the repository
    (relative, not "#...") are made relative to docs/manual/, where the manual lies. */
juce::String inlineMarkdown (const juce::String& text);

/** The text under the heading line heading (with its #s, "### MIDI it answers") as HTML, up to the next
    heading of any level or the first line that starts with until (when not empty): paragraphs, tables,
    lists and code blocks. Pictures are left out. Empty, with error set, when there is no such heading. */
juce::String markdownSection (const juce::String& markdown, const juce::String& heading, const juce::String& until,
                              juce::String& error);
} // namespace manual
