// The "Steps" page. Placeholder: it keeps its place and interface in the window until the step
// grid, its controls and the clip drag are built.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace celvane
{
class Sequence;
}

class SequencePanel : public juce::Component
{
public:
    explicit SequencePanel (celvane::Sequence& sequence);

    /** Brings the grid and controls up to date with the pattern. Message thread. */
    void refresh();

private:
    celvane::Sequence& sequence;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencePanel)
};
