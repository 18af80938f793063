// The "Chords" page. Placeholder: it keeps its place and interface in the window until the
// harmony menus, pads and timing view are built.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CelvaneProcessor;

class HarmonyPanel : public juce::Component
{
public:
    explicit HarmonyPanel (CelvaneProcessor& processor);
    ~HarmonyPanel() override;

    /** Brings menus and pad labels up to date with the parameters. Message thread. */
    void refresh();
    /** Stops every pad sounding from the panel. Message thread. */
    void releasePads();

private:
    CelvaneProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarmonyPanel)
};
