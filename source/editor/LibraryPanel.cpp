#include "LibraryPanel.h"

LibraryPanel::LibraryPanel (juce::File folder) : storage (std::move (folder))
{
    setName ("Preset browser");
    setOpaque (true);
}

juce::File LibraryPanel::defaultStorage()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Yelvo Audio/Celvane/Favourites");
}

void LibraryPanel::star (juce::Graphics& g, juce::Point<float> centre, bool filled)
{
    juce::Path mark;
    mark.addStar (centre, 5, 3.2f, 7.6f, 0.0f);
    if (filled)
        g.fillPath (mark);
    else
        g.strokePath (mark, juce::PathStrokeType (1.3f));
}

// Inert until the library is built: nothing is listed, chosen or marked.
void LibraryPanel::refresh (const juce::Array<juce::File>&) {}
void LibraryPanel::highlight (int) {}
void LibraryPanel::toggleStar() {}
void LibraryPanel::focusQuery() {}
