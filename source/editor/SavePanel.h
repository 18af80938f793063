// "Save to library": the panel shown over the pages where a sound gets its name, family, description,
// tags and author before it joins the user's library. Return saves; a name already in the library is
// replaced only after a second, confirming Return or click. It reports what to save; the window writes.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "../content/UserSounds.h"

#include <functional>

class SavePanel : public juce::Component, public juce::KeyListener
{
public:
    /** What the user asked to save: a clean name, its file in the sound folder and the details. */
    struct Request
    {
        juce::String name;
        juce::File file;
        celvane::userSounds::Details details;
    };

    SavePanel();
    ~SavePanel() override;

    /** Fills the fields for a sound about to be saved; families lists the choices of the family field
        (which also takes a new one). Message thread, as is all below. */
    void prepare (const juce::String& name, const celvane::userSounds::Details& details,
                  const juce::StringArray& families, const juce::File& folder);
    /** Return or the Save button: checks the name, asks once before replacing, then calls onSave. */
    void submit();
    /** Shows a sentence in the panel's message line (a failed save, for example). */
    void tell (const juce::String& sentence);
    /** Gives the name field focus with its text selected, when the panel is on screen. */
    void focusName();

    /** The name whose replacing the user is being asked to confirm; empty when none. */
    const juce::String& pendingReplace() const noexcept { return replacing; }
    const juce::String& message() const noexcept { return sentence; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

    /** Writes the sound; returns false when that failed (the panel stays open then). */
    std::function<bool (const Request&)> onSave;
    std::function<void()> onCancel, onExport, onShowFolder;

    // The controls, public so that the window's tests can type and click as a user would.
    juce::TextEditor nameField, descriptionField, tagsField, authorField;
    juce::ComboBox familyBox;
    juce::TextButton saveButton { "Save" }, cancelButton { "Cancel" }, exportButton { "Export sound file..." },
        folderButton { "Show folder" };

private:
    void forgetReplace();

    juce::String replacing;
    juce::String sentence;
    juce::String folderText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavePanel)
};
