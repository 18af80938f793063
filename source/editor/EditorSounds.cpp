// The header's sound controls (menu, previous and next, library, star, A/B, Open, Save) and the banner's
// Inspire, Evolve, Undo and Redo. The processor loads and saves; this keeps menu, description, library and
// star in step, and makes each sound operation one step of the edit history.
#include "Editor.h"

#include "../content/Bank.h"
#include "../processor/CelvaneProcessor.h"

namespace
{
constexpr int firstUserId = LibraryPanel::firstUserId;
const char* const soundPattern = "*.clv";
const char* const userMenu = "My sounds";
const char* const editedMark = " *";
// The banner's family caption already says "user sound"; the description says where it came from.
const char* const notFactory = "From a sound file or a session, not the factory bank.";

// How long each status sentence stays, in ticks of the 12 Hz timer.
constexpr int copyTicks = 22;
constexpr int failedPickTicks = 40;
constexpr int fileTicks = 42;

int bankSize() { return (int) celvane::bank().size(); }
} // namespace

void CelvaneEditor::installSoundHandlers()
{
    soundMenu.setName ("Sound library");
    soundMenu.setTooltip ("Browse factory families and saved user sounds.");
    previousButton.setName ("Previous sound");
    previousButton.setTooltip ("Previous sound (factory sounds, then yours)");
    nextButton.setName ("Next sound");
    nextButton.setTooltip ("Next sound (factory sounds, then yours)");
    favouriteButton.setTooltip ("Add or remove this sound from Favourites.");
    compareA.setTooltip ("Compare sound A. The pattern, chords and output stay live.");
    compareB.setTooltip ("Compare sound B. Your first switch copies the current sound.");
    copyButton.setTooltip ("Replace the other comparison slot with the current sound.");
    inspireButton.setTooltip ("Discover another factory sound. Undo recalls the previous patch.");
    evolveButton.setTooltip ("Create a related variation in colour, motion and space.");
    undoButton.setTooltip ("Undo the last edit (Ctrl+Z).");
    redoButton.setTooltip ("Redo the last undone edit (Ctrl+Shift+Z or Ctrl+Y).");

    soundMenu.onChange = [this] { selectSound (soundMenu.getSelectedId()); };
    previousButton.onClick = [this] { stepSound (-1); };
    nextButton.onClick = [this] { stepSound (1); };
    browseButton.onClick = [this] { showLibrary (! library.isVisible()); };
    favouriteButton.onClick = [this] { library.toggleStar(); };
    compareA.onClick = [this] { compare (0); };
    compareB.onClick = [this] { compare (1); };
    copyButton.onClick = [this] {
        const EditHistory::Edit edit (history, true);
        processor.getStateInformation (slots[(size_t) (1 - activeSlot)]);
        status = activeSlot == 0 ? "Sound A copied to B." : "Sound B copied to A.";
        statusTicks = copyTicks;
        repaint();
    };
    inspireButton.onClick = [this] { changeSound ([this] { processor.inspire(); }); };
    evolveButton.onClick = [this] { changeSound ([this] { processor.evolve(); }); };
    undoButton.onClick = [this] { undoOrRedo (false); };
    redoButton.onClick = [this] { undoOrRedo (true); };
    openButton.onClick = [this] { browse (false); };
    saveButton.onClick = [this] { showSavePanel (! savePanel.isVisible()); };

    library.onChoose = [this] (int id) { selectSound (id); };
    library.onClose = [this] { closeLibrary(); };
    library.onStarsChanged = [this] { favouriteButton.setToggleState (library.starred(), juce::dontSendNotification); };
}

void CelvaneEditor::changeSound (const std::function<void()>& change)
{
    {
        const EditHistory::Edit edit (history);
        change();
    }
    syncSound();
}

void CelvaneEditor::installHistory()
{
    history.setComparison (
        [this] { return EditHistory::Comparison { activeSlot, slots }; },
        [this] (const EditHistory::Comparison& comparison) {
            // Copied by construction: the library's assignment hands memcpy a null pointer for an empty block.
            for (size_t i = 0; i < slots.size(); ++i)
                slots[i] = juce::MemoryBlock (comparison.slots[i]);
            activeSlot = comparison.activeSlot;
            showComparison();
        });
    history.onChange = [this] { showHistory(); };
    harmonyPanel.getTuningMenu().history = &history;
    showHistory();
}

void CelvaneEditor::showHistory()
{
    undoButton.setEnabled (history.canUndo());
    redoButton.setEnabled (history.canRedo());
}

void CelvaneEditor::undoOrRedo (bool redo)
{
    if (redo)
        history.redo();
    else
        history.undo();
    statusTicks = 0;
    syncSound();
    if (page == 2)
        syncEffects();
    updateIndicators(); // the panels and the flight pad show the values at once
}

void CelvaneEditor::showComparison()
{
    compareA.setToggleState (activeSlot == 0, juce::dontSendNotification);
    compareB.setToggleState (activeSlot == 1, juce::dontSendNotification);
    copyButton.setButtonText (activeSlot == 1 ? "B > A" : "A > B");
}

void CelvaneEditor::rebuildMenu()
{
    soundMenu.clear (juce::dontSendNotification);
    auto& root = *soundMenu.getRootMenu();

    // One sub-menu per family in order of first appearance; a family the bank lists in two runs
    // still gets one sub-menu, its sounds in bank order.
    const auto& sounds = celvane::bank();
    juce::StringArray families;
    for (const auto& sound : sounds)
        families.addIfNotAlreadyThere (sound.family);
    for (const auto& family : families)
    {
        juce::PopupMenu sub;
        for (size_t i = 0; i < sounds.size(); ++i)
            if (family == sounds[i].family)
                sub.addItem ((int) i + 1, sounds[i].name);
        root.addSubMenu (family, sub);
    }

    // Your sounds by family, each family a sub-menu, so a large library stays a short menu. Files that
    // cannot be loaded are listed in the library only, with their reason.
    juce::StringArray userFamilies;
    for (const auto& sound : userSounds)
        if (sound.readable())
            userFamilies.addIfNotAlreadyThere (sound.details.family.isNotEmpty() ? sound.details.family
                                                                                 : juce::String (LibraryPanel::userFamily));
    userFamilies.sortNatural();
    if (! userFamilies.isEmpty())
    {
        juce::PopupMenu mine;
        for (const auto& family : userFamilies)
        {
            juce::PopupMenu sub;
            for (size_t i = 0; i < userSounds.size(); ++i)
            {
                const auto& sound = userSounds[i];
                const auto soundFamily = sound.details.family.isNotEmpty() ? sound.details.family
                                                                           : juce::String (LibraryPanel::userFamily);
                if (sound.readable() && soundFamily == family)
                    sub.addItem (firstUserId + (int) i, sound.name);
            }
            mine.addSubMenu (family, sub);
        }
        root.addSubMenu (userMenu, mine);
    }
}

void CelvaneEditor::syncSound()
{
    const int index = processor.factoryIndex.load();
    const auto& sounds = celvane::bank();
    const int id = currentSoundId();
    soundMenu.setSelectedId (id, juce::dontSendNotification);
    shownEdited = processor.edited();
    soundMenu.setText (processor.soundName() + (shownEdited ? editedMark : ""), juce::dontSendNotification);
    if (index >= 0 && index < (int) sounds.size())
    {
        description = sounds[(size_t) index].description;
        familyCaption = juce::String (sounds[(size_t) index].family).toUpperCase();
    }
    else if (const auto* sound = userSound (id); sound != nullptr)
    {
        description = sound->details.description.isNotEmpty() ? sound->details.description : juce::String (notFactory);
        familyCaption = (sound->details.family.isNotEmpty() ? sound->details.family : juce::String ("User sound")).toUpperCase();
    }
    else
    {
        description = notFactory;
        familyCaption = "USER SOUND";
    }
    library.highlight (id);

    favouriteButton.setEnabled (library.currentEntry() >= 0);
    favouriteButton.setToggleState (library.starred(), juce::dontSendNotification);
    shownRevision = processor.soundRevision.load();
    repaint();
}

void CelvaneEditor::selectSound (int id)
{
    statusTicks = 0;
    const EditHistory::Edit edit (history);
    if (id >= 1 && id <= bankSize())
    {
        processor.factory (id - 1);
    }
    else if (const auto* sound = userSound (id))
    {
        if (sound->readable() && processor.readPatch (sound->file))
            loadedFile = sound->file;
        else
        {
            status = "Could not open this sound.";
            statusTicks = failedPickTicks;
            // The sentence shows in the banner, which the library covers.
            if (library.isVisible())
                closeLibrary();
        }
    }
    syncSound();
}

void CelvaneEditor::compare (int slot)
{
    if (slot == activeSlot || slot < 0 || slot > 1)
        return;
    {
        const EditHistory::Edit edit (history, true);
        processor.getStateInformation (slots[(size_t) activeSlot]);
        // A slot never visited is empty: the first switch to it keeps the current sound.
        if (! slots[(size_t) slot].isEmpty())
            processor.restoreSound (slots[(size_t) slot]);
        activeSlot = slot;
    }
    showComparison();
    statusTicks = 0;
    syncSound();
}

void CelvaneEditor::showLibrary (bool show)
{
    if (show)
    {
        harmonyPanel.releasePads();
        if (page == 5)
            sequencePanel.setVisible (false);
        showSavePanel (false);
        readLibrary(); // files added or removed outside the window since it last opened appear now
        library.setVisible (true);
        library.toFront (false);
        syncSound();
        library.focusQuery();
    }
    else
    {
        library.setVisible (false);
        showPage (page); // restores the page's children
        browseButton.grabKeyboardFocus();
    }
    browseButton.setToggleState (show, juce::dontSendNotification);
}

void CelvaneEditor::closeLibrary() { showLibrary (false); }

juce::File CelvaneEditor::browseStart (bool save) const
{
    const auto folder = processor.library();
    return save ? folder.getChildFile (juce::File::createLegalFileName (processor.soundName()) + ".clv") : folder;
}

void CelvaneEditor::browse (bool save)
{
    processor.library().createDirectory(); // a folder that cannot be made still lets the chooser open
    chooser.reset();
    chooser = std::make_unique<juce::FileChooser> (save ? "Save Celvane sound" : "Open Celvane sound",
                                                   browseStart (save), soundPattern, true);
    const int mode = save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                 | juce::FileBrowserComponent::warnAboutOverwriting
                           : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    chooser->launchAsync (mode, [editor = juce::Component::SafePointer<CelvaneEditor> (this), save] (const juce::FileChooser& done) {
        if (editor != nullptr)
            editor->browsed (save, done.getResult());
    });
}

void CelvaneEditor::browsed (bool save, const juce::File& result)
{
    if (result == juce::File())
        return; // cancelled
    // A name typed with another extension is saved as a sound file all the same.
    bool ok = false;
    if (save)
        ok = processor.writePatch (result.withFileExtension ("clv"), savedDetails());
    else
    {
        const EditHistory::Edit edit (history);
        ok = processor.readPatch (result);
    }
    if (ok)
        loadedFile = save ? result.withFileExtension ("clv") : result;
    status = ! ok ? "Could not read or write this sound." : save ? "Sound exported." : "Sound opened.";
    statusTicks = fileTicks;
    if (save)
        showSavePanel (false);
    readLibrary(); // a file saved into a library folder is listed at once
    syncSound();
}
