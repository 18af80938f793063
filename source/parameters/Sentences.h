// One plain sentence for every host parameter, the text that tooltips, the manual and any other
// description read. Pure data beside the parameter table: no JUCE, so every layer may use it.
#pragma once

#include <string_view>

namespace celvane
{
/** The one plain sentence that explains a parameter, for its tooltip, the manual and anything else
    that describes it; empty for an unknown id. The text lives as long as the program. Any thread,
    but not the audio thread: the first call builds the table. */
std::string_view sentence (std::string_view parameterId) noexcept;
} // namespace celvane
