// Reading XML from outside input (host states, sound, bank and pattern files) safely: the framework's
// parser reads past the end of text that is not valid UTF-8, so every reader checks the bytes first.
#pragma once

#include <juce_core/juce_core.h>

namespace celvane::xml
{
/** Parses UTF-8 text; null when the bytes are not valid UTF-8 or not well-formed XML. */
std::unique_ptr<juce::XmlElement> parse (const void* data, size_t numBytes);

/** Parses a file of at most maximumBytes; null when it is missing, larger, or not valid XML. */
std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, juce::int64 maximumBytes);

/** Reads the XML that juce::AudioProcessor::copyXmlToBinary wrapped; null when the block is damaged. */
std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes);

/** Writes the element through a temporary file beside the target; false when anything failed. */
bool writeFile (const juce::XmlElement& element, const juce::File& file);
} // namespace celvane::xml
