// The user's library as the window keeps it: reading the folders in the background and showing what is
// ready, the save panel's "Save to library", the library's rename, duplicate and delete, "Show folder",
// and stepping through factory and user sounds alike.
#include "Editor.h"

#include "../content/Bank.h"
#include "../files/UserData.h"
#include "../processor/CelvaneProcessor.h"
#include "../processor/HostPresets.h"

namespace
{
constexpr int firstUserId = LibraryPanel::firstUserId;
// A reading that finishes within a frame shows complete at once; a longer one shows as it arrives.
constexpr int frameMilliseconds = 15;
constexpr int savedTicks = 42;
} // namespace

void CelvaneEditor::installLibraryHandlers()
{
    saveButton.setComponentID ("save");
    saveButton.setTitle ("Save to library");
    saveButton.setTooltip ("Save this sound to your library with a name, family, description and tags.");

    library.onRename = [this] (int id, const juce::String& name) { renameSound (id, name); };
    library.onDuplicate = [this] (int id) { duplicateSound (id); };
    library.onDelete = [this] (int id) { deleteSound (id); };
    library.onShowFolder = [this] { showFolder(); };

    savePanel.onSave = [this] (const SavePanel::Request& request) { return saveToLibrary (request); };
    savePanel.onCancel = [this] { showSavePanel (false); };
    savePanel.onExport = [this] { browse (true); };
    savePanel.onShowFolder = [this] { showFolder(); };
}

void CelvaneEditor::readLibrary()
{
    incoming.clear();
    scanner.start (celvane::userSounds::libraryFolders());
    reading = true;
    scanner.wait (frameMilliseconds);
    pollLibrary();
}

void CelvaneEditor::pollLibrary()
{
    if (! reading)
        return;
    const auto before = incoming.size();
    const bool done = scanner.take (incoming);
    // The first reading shows as it arrives; a later one keeps the list it replaces until it is
    // complete, so the rows do not empty and refill under the user's eyes.
    if (done || ! libraryRead)
    {
        if (done || incoming.size() != before)
        {
            if (done)
            {
                userSounds = std::move (incoming);
                incoming.clear();
                libraryRead = true;
                reading = false;
            }
            else
                userSounds = incoming;
            showUserSounds();
        }
    }
    library.setReading (! done);
}

void CelvaneEditor::showUserSounds()
{
    userFiles.clearQuick();
    for (const auto& sound : userSounds)
        userFiles.add (sound.file);
    library.refresh (userSounds);
    rebuildMenu();
    syncSound();
}

const celvane::userSounds::Sound* CelvaneEditor::userSound (int id) const
{
    const auto index = id - firstUserId;
    return index >= 0 && index < (int) userSounds.size() ? &userSounds[(size_t) index] : nullptr;
}

int CelvaneEditor::currentSoundId() const
{
    const int index = processor.factoryIndex.load();
    if (index >= 0)
        return index + 1;
    // The file this window loaded or saved, when the name still matches it; else the first file of
    // that name (a session reopened, or a sound loaded by another window).
    const auto name = processor.soundName();
    int byName = 0;
    for (size_t i = 0; i < userSounds.size(); ++i)
    {
        const auto& sound = userSounds[i];
        if (sound.name != name || ! sound.readable())
            continue;
        if (sound.file == loadedFile)
            return firstUserId + (int) i;
        if (byName == 0)
            byName = firstUserId + (int) i;
    }
    return byName;
}

void CelvaneEditor::stepSound (int step)
{
    std::vector<int> ids;
    for (int i = 1; i <= (int) celvane::bank().size(); ++i)
        ids.push_back (i);
    for (size_t i = 0; i < userSounds.size(); ++i)
        if (userSounds[i].readable())
            ids.push_back (firstUserId + (int) i);
    const auto n = (int) ids.size();
    const auto found = std::find (ids.begin(), ids.end(), currentSoundId());
    // From a sound that is in no list (an evolved one, say) next goes to the first and previous to the last.
    const int position = found == ids.end() ? (step > 0 ? -1 : 0) : (int) std::distance (ids.begin(), found);
    selectSound (ids[(size_t) (((position + step) % n + n) % n)]);
}

void CelvaneEditor::showSavePanel (bool show)
{
    if (show == savePanel.isVisible())
        return;
    if (show)
    {
        if (library.isVisible())
            showLibrary (false);
        harmonyPanel.releasePads();
        if (page == 5)
            sequencePanel.setVisible (false);

        juce::StringArray families;
        for (const auto& sound : celvane::bank())
            families.addIfNotAlreadyThere (sound.family);
        juce::StringArray own;
        for (const auto& sound : userSounds)
            if (sound.details.family.isNotEmpty() && ! families.contains (sound.details.family))
                own.addIfNotAlreadyThere (sound.details.family);
        own.sortNatural();
        families.addArray (own);

        // A user sound keeps what it was saved with; a factory sound offers its family to start from.
        celvane::userSounds::Details details;
        if (const auto* sound = userSound (currentSoundId()))
            details = sound->details;
        else if (const int index = processor.factoryIndex.load(); index >= 0 && index < (int) celvane::bank().size())
            details.family = celvane::bank()[(size_t) index].family;
        savePanel.prepare (processor.soundName(), details, families, processor.library());
        savePanel.setVisible (true);
        savePanel.toFront (false);
        savePanel.focusName();
    }
    else
    {
        savePanel.setVisible (false);
        showPage (page);
    }
    saveButton.setToggleState (show, juce::dontSendNotification);
}

celvane::userSounds::Details CelvaneEditor::savedDetails() const
{
    celvane::userSounds::Details details;
    if (! savePanel.isVisible())
    {
        if (const auto* sound = userSound (currentSoundId()))
            details = sound->details;
        return details;
    }
    details.family = savePanel.familyBox.getText().trim();
    details.description = savePanel.descriptionField.getText();
    details.tags = celvane::userSounds::parseTags (savePanel.tagsField.getText());
    details.author = savePanel.authorField.getText();
    return details;
}

bool CelvaneEditor::saveToLibrary (const SavePanel::Request& request)
{
    if (! processor.writePatch (request.file, request.details))
    {
        savePanel.tell ("Could not save to " + request.file.getFullPathName() + ".");
        return false;
    }
    loadedFile = request.file;
    showSavePanel (false);
    // The hosts' preset lists learn the sound too; the library keeps it even when they cannot.
    status = celvane::hostPresets::publish (request.file)
                 ? "Saved to your library: " + request.name + "."
                 : "Saved to your library: " + request.name + " (not to the host's preset list).";
    statusTicks = savedTicks;
    readLibrary();
    syncSound();
    return true;
}

void CelvaneEditor::renameSound (int id, const juce::String& newName)
{
    const auto* sound = userSound (id);
    if (sound == nullptr)
        return;
    const auto source = sound->file;
    const bool loaded = currentSoundId() == id;
    juce::File renamed;
    juce::String reason;
    if (! celvane::userSounds::rename (source, newName, renamed, reason))
    {
        library.tell (reason);
        return;
    }
    celvane::hostPresets::withdraw (source.getFileNameWithoutExtension());
    celvane::hostPresets::publish (renamed);
    if (loaded)
    {
        // The loaded sound takes the new name; its values and edited mark stay as they are.
        const auto origin = processor.origin();
        processor.title (renamed.getFileNameWithoutExtension(), -1, processor.trimDb.load());
        processor.setOrigin (origin);
        loadedFile = renamed;
    }
    readLibrary();
    library.tell ("Renamed to " + renamed.getFileNameWithoutExtension() + ".");
}

void CelvaneEditor::duplicateSound (int id)
{
    const auto* sound = userSound (id);
    if (sound == nullptr)
        return;
    const auto target = celvane::userSounds::duplicateTarget (sound->file);
    juce::String reason;
    if (! celvane::userSounds::copy (sound->file, target, reason))
    {
        library.tell (reason);
        return;
    }
    celvane::hostPresets::publish (target);
    readLibrary();
    library.tell ("Duplicated as " + target.getFileNameWithoutExtension() + ".");
}

void CelvaneEditor::deleteSound (int id)
{
    const auto* sound = userSound (id);
    if (sound == nullptr)
        return;
    const auto name = sound->name;
    const auto file = sound->file;
    if (! file.deleteFile())
    {
        library.tell ("Could not delete " + name + ".");
        return;
    }
    // The host presets go with it, unless another file of the library has the same name.
    celvane::hostPresets::withdraw (name);
    for (const auto& other : userSounds)
        if (other.file != file && other.name == name && other.readable() && celvane::hostPresets::publish (other.file))
            break;
    // The loaded sound stays loaded: it is only no longer in the library.
    readLibrary();
    library.tell ("Deleted " + name + ".");
}

void CelvaneEditor::showFolder()
{
    const auto folder = processor.library();
    folder.createDirectory();
    folder.revealToUser();
}
