// The save panel's fields, its replace question, keys and painting.
#include "SavePanel.h"

#include "Palette.h"

namespace
{
const juce::Colour background { 0xff0b151e };

// One row of the table that sets up the four text editors in a single loop. editor refers to the
// panel's own member, and the strings are literals, so nothing here needs to outlive the
// constructor.
struct Field
{
    juce::TextEditor& editor;
    const char* title;
    const char* hint;
    const char* tooltip;
};
} // namespace

SavePanel::SavePanel()
{
    setOpaque (true);
    setName ("Save to library");
    setTitle ("Save to library");
    setWantsKeyboardFocus (true);

    const Field fields[] = {
        { nameField, "Sound name", "Name of the sound", "The name the library, the sound menu and your host list it under." },
        { descriptionField, "Description", "One sentence about the sound", "Found by the library's search." },
        { tagsField, "Tags", "Words, for example: warm pad slow", "Words that the library's search finds the sound by." },
        { authorField, "Author", "Your name (optional)", "Who made the sound; saved in the file." },
    };
    for (const auto& field : fields)
    {
        field.editor.setName (field.title);
        field.editor.setTitle (field.title);
        field.editor.setTooltip (field.tooltip);
        field.editor.setFont (celvane::look::type (16.0f, false));
        field.editor.setIndents (10, 7);
        field.editor.setTextToShowWhenEmpty (field.hint, celvane::look::muted);
        field.editor.setReturnKeyStartsNewLine (false);
        // A line break never enters the text: Return submits from whichever field has the focus.
        field.editor.onReturnKey = [this] { submit(); };
        field.editor.onEscapeKey = [this] { if (onCancel) onCancel(); };
        // JUCE asks a component's key listeners before its own key handling. keyPressed() takes
        // Return and Escape there and returns true, so one press does not also reach onReturnKey;
        // a second submit() from the same press would confirm a replacement the user had not yet
        // been asked about.
        field.editor.addKeyListener (this);
        addAndMakeVisible (field.editor);
    }
    // The question names one particular sound, so editing the name withdraws it.
    nameField.onTextChange = [this] { forgetReplace(); };

    familyBox.setName ("Family");
    familyBox.setTitle ("Family");
    familyBox.setTooltip ("A factory family, one of yours, or type a new one.");
    familyBox.setEditableText (true);
    // Heard before the box's own key handling, which would open the list on Return instead of
    // saving.
    familyBox.addKeyListener (this);
    addAndMakeVisible (familyBox);

    const std::pair<juce::TextButton*, const char*> buttons[] = {
        { &saveButton, "Save the sound to your library (Return)." },
        { &cancelButton, "Close without saving (Esc)." },
        { &exportButton, "Save a copy of the sound as a file anywhere, outside the library." },
        { &folderButton, "Open the folder that holds your sounds." },
    };
    for (const auto& [button, tip] : buttons)
    {
        // The accessible title drops the trailing dots: "Export sound file..." is announced as
        // "Export sound file".
        button->setTitle (button->getButtonText().trimCharactersAtEnd ("."));
        button->setTooltip (tip);
        addAndMakeVisible (*button);
    }
    saveButton.onClick = [this] { submit(); };
    cancelButton.onClick = [this] { if (onCancel) onCancel(); };
    exportButton.onClick = [this] { if (onExport) onExport(); };
    folderButton.onClick = [this] { if (onShowFolder) onShowFolder(); };

    addKeyListener (this);
}

SavePanel::~SavePanel()
{
    // The controls hold plain pointers to this listener, so they are detached before any part of
    // the panel is torn down.
    for (auto* editor : { &nameField, &descriptionField, &tagsField, &authorField })
        editor->removeKeyListener (this);
    familyBox.removeKeyListener (this);
    removeKeyListener (this);
}

void SavePanel::prepare (const juce::String& name, const celvane::userSounds::Details& details,
                         const juce::StringArray& families, const juce::File& folder)
{
    // The fields are filled without notification, so this does not count as the user editing the
    // name.
    nameField.setText (name, false);
    descriptionField.setText (details.description, false);
    tagsField.setText (details.tags.joinIntoString (" "), false);
    authorField.setText (details.author, false);
    familyBox.clear (juce::dontSendNotification);
    // Item ids start at 1 because a ComboBox uses 0 for "nothing selected". The old items are
    // cleared first, as their ids would clash with the new ones.
    familyBox.addItemList (families, 1);
    familyBox.setText (details.family.isNotEmpty() ? details.family : juce::String (celvane::userSounds::defaultFamily),
                       juce::dontSendNotification);
    // The home folder as "~", as the README names it: the line stays short enough to be read whole.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    folderText = "Saved in " + (folder.isAChildOf (home) ? "~/" + folder.getRelativePathFrom (home) : folder.getFullPathName());
    // Cleared here as well because forgetReplace() returns early when no question is pending,
    // which would leave an older message standing.
    sentence.clear();
    forgetReplace();
}

void SavePanel::forgetReplace()
{
    // Without a pending question the message line is left alone, so a message from tell() about
    // something else survives typing in the name field.
    if (replacing.isEmpty())
        return;
    replacing.clear();
    sentence.clear();
    saveButton.setButtonText ("Save");
    repaint();
}

// Works as a two-step confirmation kept in replacing. With "Pad" already on disk, the first call
// finds replacing empty, stores "Pad", asks and returns; the second finds the names equal and goes
// on to onSave. The cleaned name is what gets compared and saved, not the raw text.
void SavePanel::submit()
{
    const auto name = celvane::userSounds::cleanName (nameField.getText());
    if (name.isEmpty())
    {
        tell ("Type a name for the sound.");
        focusName();
        return;
    }

    Request request;
    request.name = name;
    request.file = celvane::userSounds::fileFor (name);
    request.details.family = familyBox.getText().trim();
    request.details.description = descriptionField.getText();
    request.details.tags = celvane::userSounds::parseTags (tagsField.getText());
    request.details.author = authorField.getText();

    // A question answered for one name does not cover another: if the name now differs from
    // replacing and its file exists too, the user is asked again.
    if (request.file.exists() && replacing != name)
    {
        replacing = name;
        tell ("A sound named \"" + name + "\" is in your library. Press Return or Replace to replace it.");
        saveButton.setButtonText ("Replace");
        return;
    }
    // When onSave returns false the confirmation stays in force, so a retry under the same name
    // does not ask again.
    if (onSave && onSave (request))
        forgetReplace();
}

void SavePanel::tell (const juce::String& text)
{
    sentence = text;
    repaint();
}

void SavePanel::focusName()
{
    if (! isShowing())
        return;
    nameField.grabKeyboardFocus();
    nameField.selectAll();
}

bool SavePanel::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key == juce::KeyPress::escapeKey)
    {
        // The key counts as handled even when no callback is set, so it does not travel on to the
        // parents.
        if (onCancel)
            onCancel();
        return true;
    }
    if (key == juce::KeyPress::returnKey)
    {
        submit();
        return true;
    }
    return false;
}

void SavePanel::paint (juce::Graphics& g)
{
    using namespace celvane::look;
    g.fillAll (background);

    g.setFont (type (19.0f, true));
    g.setColour (copper);
    g.drawText ("Save to library", 22, 8, 300, 44, juce::Justification::centredLeft, true);

    g.setFont (type (14.0f, false));
    // These heights repeat the y values of the fields in resized(); a row has to be moved in both
    // places.
    const std::pair<const char*, int> labels[] = { { "Name", 74 }, { "Family", 124 }, { "Description", 174 },
                                                   { "Tags", 224 }, { "Author", 274 } };
    for (const auto& [text, y] : labels)
    {
        g.setColour (aqua);
        g.drawText (text, 24, y, 126, 34, juce::Justification::centredLeft, true);
    }

    g.setColour (sentence.isNotEmpty() ? copper : muted);
    // A message takes the place of the standing hint, and its copper colour sets it apart. The
    // text may wrap to two lines.
    g.drawFittedText (sentence.isNotEmpty() ? sentence : juce::String ("Return saves. Your sounds appear in the library, the sound menu and your host's preset list."),
                      160, 322, 790, 40, juce::Justification::centredLeft, 2);

    g.setColour (muted);
    g.drawText (folderText, 24, 447, 700, 28, juce::Justification::centredLeft, true);
}

void SavePanel::resized()
{
    // Positions are fixed and do not follow the panel's size, so the owner has to give it room for
    // them: the wide fields end at x 950.
    nameField.setBounds (160, 74, 480, 34);
    familyBox.setBounds (160, 124, 300, 34);
    descriptionField.setBounds (160, 174, 790, 34);
    tagsField.setBounds (160, 224, 790, 34);
    authorField.setBounds (160, 274, 300, 34);
    saveButton.setBounds (160, 372, 110, 34);
    cancelButton.setBounds (280, 372, 96, 34);
    exportButton.setBounds (596, 372, 190, 34);
    folderButton.setBounds (800, 372, 150, 34);
}
