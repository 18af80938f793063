// The name a save dialog proposes: never a file that exists already.
#pragma once

#include <juce_core/juce_core.h>

namespace celvane::look
{
/** folder/stem + extension, or the first of "stem (2)", "stem (3)", ... that does not exist yet. */
inline juce::File freeFile (const juce::File& folder, const juce::String& stem, const juce::String& extension)
{
    auto file = folder.getChildFile (stem + extension);
    for (int number = 2; file.exists(); ++number)
        file = folder.getChildFile (stem + " (" + juce::String (number) + ")" + extension);
    return file;
}
} // namespace celvane::look
