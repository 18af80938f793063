// The searchable sound library shown over the pages. Placeholder: it keeps its place, name and
// interface in the window until the browsing, search and favourites work is built.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class LibraryPanel : public juce::Component
{
public:
    explicit LibraryPanel (juce::File storage);

    /** The favourites folder under the user's application data directory. */
    static juce::File defaultStorage();
    /** Draws one star mark centred at centre, filled or outlined. */
    static void star (juce::Graphics& g, juce::Point<float> centre, bool filled);

    void refresh (const juce::Array<juce::File>& userFiles);
    void highlight (int id);
    void toggleStar();
    void focusQuery();

    std::function<void (int)> onChoose;
    std::function<void()> onClose;
    std::function<void()> onStarsChanged;

private:
    juce::File storage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryPanel)
};
