// The header's sound controls: the sound menu with previous and next, the library, the favourite star,
// the A/B comparison, Open and Save as, and Inspire, Evolve and Undo in the banner.
#include "Editor.h"

#include "../content/Bank.h"
#include "../processor/CelvaneProcessor.h"

void CelvaneEditor::installSoundHandlers()
{
    soundMenu.setName ("Sound library");
    soundMenu.setTooltip ("Browse factory families and saved user sounds.");
    previousButton.setName ("Previous sound");
    previousButton.setTooltip ("Previous factory sound");
    nextButton.setName ("Next sound");
    nextButton.setTooltip ("Next factory sound");
    favouriteButton.setTooltip ("Add or remove this sound from Favourites.");
    compareA.setTooltip ("Compare sound A. The pattern, chords and output stay live.");
    compareB.setTooltip ("Compare sound B. Your first switch copies the current sound.");
    copyButton.setTooltip ("Replace the other comparison slot with the current sound.");
    inspireButton.setTooltip ("Discover another factory sound. Undo recalls the previous patch.");
    evolveButton.setTooltip ("Create a related variation in colour, motion and space.");
    undoButton.setTooltip ("Restore the sound before the last Inspire or Evolve.");
    // Not built yet: the click handlers of these controls and the library's callbacks. Until then the
    // controls keep their places, texts and names but do nothing.
}

// Not built yet: the menu of factory families and user sounds. The menu shows the current sound's name.
void CelvaneEditor::rebuildMenu() {}

void CelvaneEditor::syncSound()
{
    const int index = processor.factoryIndex.load();
    const auto& sounds = celvane::bank();
    soundMenu.setText (processor.soundName(), juce::dontSendNotification);
    description = index >= 0 && index < (int) sounds.size() ? juce::String (sounds[(size_t) index].description)
                                                             : juce::String ("User sound");
    shownRevision = processor.soundRevision.load();
    undoButton.setEnabled (shownRevision == undoRevision && ! undoState.isEmpty());
    repaint();
}

// Not built yet: choosing, comparing, the library and the file choosers.
void CelvaneEditor::selectSound (int) {}
void CelvaneEditor::compare (int) {}
void CelvaneEditor::showLibrary (bool) {}
void CelvaneEditor::browse (bool) {}
void CelvaneEditor::closeLibrary() {}
