// The Tuning button's menu and file dialogs; every change goes through the processor's retune.
#include "TuningMenu.h"

#include "EditHistory.h"

#include "../processor/CelvaneProcessor.h"

TuningMenu::TuningMenu (CelvaneProcessor& owner)
    : juce::TextButton ("Tuning"),
      processor (owner),
      startFolder (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory))
{
    setName ("Tuning");
    setTooltip ("Tuning: 12-tone equal, or a Scala scale (.scl) and keyboard map (.kbm). Saved with the "
                "session, not with sounds.");
}

TuningMenu::~TuningMenu() = default;

// The texts decide whether a scale or map counts as loaded; the names are just for show. Scale
// "pyth.scl" with map "a432.kbm" gives "pyth / a432", the map alone "12-tone equal / a432", and
// the default tuning an empty string.
juce::String TuningMenu::label (const celvane::SessionTuning& tuning)
{
    if (tuning.isDefault())
        return {};
    const auto stem = [] (const juce::String& name, const char* fallback) {
        // The stored name is a bare file name, not an absolute path, which the normal File
        // constructor would object to in debug builds.
        const auto bare = juce::File::createFileWithoutCheckingPath (name).getFileNameWithoutExtension();
        return bare.isNotEmpty() ? bare : juce::String (fallback);
    };
    const auto scale = tuning.scaleText.isEmpty() ? juce::String ("12-tone equal") : stem (tuning.scaleName, "Scale");
    return tuning.mapText.isEmpty() ? scale : scale + " / " + stem (tuning.mapName, "Keyboard map");
}

juce::PopupMenu TuningMenu::menu() const
{
    const auto tuning = processor.tuning();
    juce::PopupMenu m;
    // Ticked whenever no scale is loaded, even if a keyboard map is. The name entries further down
    // are disabled and merely show what is in use.
    m.addItem (equalItem, "12-tone equal", true, tuning.scaleText.isEmpty());
    m.addItem (scaleItem, juce::String::fromUTF8 ("Open scale\xe2\x80\xa6"));
    m.addItem (mapItem, juce::String::fromUTF8 ("Open keyboard map\xe2\x80\xa6"));
    if (! tuning.isDefault())
    {
        m.addSeparator();
        if (tuning.scaleText.isNotEmpty())
            m.addItem (scaleNameItem, "Scale: " + tuning.scaleName, false, true);
        if (tuning.mapText.isNotEmpty())
            m.addItem (mapNameItem, "Keyboard map: " + tuning.mapName, false, true);
    }
    m.addSeparator();
    m.addItem (resetItem, "Reset to 12-tone equal at 440 Hz", ! tuning.isDefault());
    return m;
}

void TuningMenu::clicked()
{
    // The menu outlives this call, and the button may be deleted before an item is picked. An item
    // of 0 means the menu was dismissed, so no entry may use that ID.
    juce::Component::SafePointer<TuningMenu> safeThis (this);
    menu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safeThis] (int item) {
        if (safeThis != nullptr && item != 0)
            safeThis->choose (item);
    });
}

void TuningMenu::choose (int item)
{
    auto tuning = processor.tuning();
    if (item == equalItem)
    {
        // The scale goes; a loaded map keeps its reference, so 12-tone equal can sit at 432 Hz.
        tuning.scaleName.clear();
        tuning.scaleText.clear();
        apply (tuning, "Tuning: 12-tone equal");
    }
    else if (item == resetItem)
    {
        apply ({}, "Tuning: 12-tone equal at 440 Hz");
    }
    else if (item == scaleItem || item == mapItem)
    {
        const bool scale = item == scaleItem;
        // The chooser is a member because it has to stay alive until its callback has run; a local
        // one would be destroyed as soon as this function returns.
        chooser = std::make_unique<juce::FileChooser> (scale ? "Open Scala scale" : "Open Scala keyboard map", startFolder,
                                                       scale ? "*.scl" : "*.kbm", true);
        juce::Component::SafePointer<TuningMenu> safeThis (this);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safeThis, scale] (const juce::FileChooser& finished) {
                                  const auto file = finished.getResult();
                                  if (safeThis != nullptr && file != juce::File())
                                      safeThis->fileChosen (scale, file);
                              });
    }
}

void TuningMenu::fileChosen (bool scale, const juce::File& file)
{
    juce::String contents, reason;
    // On failure the tuning and the start folder stay as they were, and the reason goes to the
    // status display.
    if (! celvane::SessionTuning::loadText (file, contents, reason))
    {
        if (onStatus)
            onStatus (reason);
        return;
    }
    startFolder = file.getParentDirectory();
    // Starts from a copy of the current tuning, so opening a scale keeps the loaded map and the
    // other way round.
    auto tuning = processor.tuning();
    (scale ? tuning.scaleName : tuning.mapName) = file.getFileName();
    (scale ? tuning.scaleText : tuning.mapText) = contents;
    apply (tuning, "Tuning: " + file.getFileName());
}

void TuningMenu::apply (const celvane::SessionTuning& next, const juce::String& success)
{
    // With a history set, the edit is opened before retune and closed when the function returns,
    // so it spans the whole change. Without one, the tuning still changes.
    std::optional<EditHistory::Edit> step;
    if (history != nullptr)
        step.emplace (*history);
    juce::String reason;
    // The outcome decides the message: the caller's text on success, or the reason filled in by
    // retune.
    const bool done = processor.retune (next, reason);
    if (onStatus)
        onStatus (done ? success : reason);
}
