// Reading XML from outside input (host states, sound, bank and pattern files) safely. The framework's
// XML parser (JUCE 7) reads past the end of text that is not valid UTF-8, recurses once per nested
// element (64 KiB of "<a>" overflows a thread's stack), never returns from a processing instruction
// followed by text inside an element, expands self-referring entities of a document type until the
// stack overflows, and copies an attribute value again for every character reference in it (time
// growing with the square of a long text); every reader goes through these checks first, and
// attribute values with references are decoded here in one pass.
#pragma once

#include <juce_core/juce_core.h>

namespace celvane::xml
{
/** Parses UTF-8 text (a byte-order mark in front is skipped) of at most maximumElements elements;
    null when the bytes are not valid UTF-8,
    hold a zero byte, a processing instruction after the declaration or a document type, open too many
    elements, give one element more than 64 attributes (counted as the '=' signs up to the next
    element), hold a reference in an attribute value other than the five named ones and numeric
    ones to a character other than zero, or are not well-formed XML (an attribute named twice on
    one element included). Time grows with the text's length. */
std::unique_ptr<juce::XmlElement> parse (const void* data, size_t numBytes, int maximumElements);

/** Parses a regular file of at most maximumBytes as parse() does; null when it is missing, larger,
    not a regular file (a device or pipe could block or never end) or not acceptable XML. */
std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, juce::int64 maximumBytes, int maximumElements);

/** Reads the XML that juce::AudioProcessor::copyXmlToBinary wrapped; null when the block is damaged. */
std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes, int maximumElements);

/** Writes the element through a temporary file beside the target, creating the folder; false when
    anything failed, and then the target is untouched. */
bool writeFile (const juce::XmlElement& element, const juce::File& file);
} // namespace celvane::xml
