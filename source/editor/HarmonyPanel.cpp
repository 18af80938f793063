/*
 * Lays out the chord page and routes its two kinds of input. Menu and slider edits go to the
 * harmony object or, through attachments, to the parameters; refresh() then compares the watched
 * values with a snapshot and rewrites pad labels and menus when one differs. Pad clicks take
 * another way: button state changes become note-on and note-off calls on processor.padState, and
 * padOn records which pads are sounding. The setup menus and the timing sliders share the upper
 * area, and showTiming() swaps them.
 */
#include "HarmonyPanel.h"

#include "../files/UserData.h"

#include "../processor/CelvaneProcessor.h"
#include "FreeName.h"
#include "Palette.h"

namespace
{
using celvane::Harmony;

constexpr float padVelocity = 0.78f;
constexpr juce::juce_wchar sharpSign = 0x266f;
constexpr juce::juce_wchar flatSign = 0x266d;
// Pad notes use this channel with the pad's index, 0 to 7, as the note number, so the number
// identifies a pad.
constexpr int padChannel = 1;

const juce::String padKeysInfo = "Pads 1 to 8: the white keys C3 to C4.";
const juce::String timingInfo = "Tone 1 starts immediately. Each gap follows the previous tone.";
const juce::String bankFailure = "Could not read or write this bank.";

// Parameter menus in table order ("Play mode" ... "Outside scale"), then the bank and three pad menus.
const std::array<juce::Rectangle<int>, HarmonyPanel::numParameterMenus> menuBounds {{
    { 12, 25, 137, 28 }, { 156, 25, 65, 28 }, { 228, 25, 205, 28 }, { 440, 25, 225, 28 },
    { 672, 25, 110, 28 }, { 12, 81, 136, 28 }, { 789, 25, 141, 28 }, { 155, 81, 112, 28 },
}};
const juce::Rectangle<int> bankBounds { 274, 81, 183, 28 };
const juce::Rectangle<int> editPadBounds { 464, 81, 77, 28 };
const juce::Rectangle<int> degreeBounds { 548, 81, 74, 28 };
const juce::Rectangle<int> formulaBounds { 629, 81, 301, 28 };

// Used both to place the sliders and to caption them, which keeps the two aligned. Slider 3 sits
// at x = 12 + 231 * 3 = 705 in the top row, and slider 4 starts the second row at x = 12.
juce::Rectangle<int> gapBounds (int slider)
{
    // Tones 2 to 5 in the top row, 6 to 8 below, each 231 units apart.
    return slider < 4 ? juce::Rectangle<int> (12 + 231 * slider, 24, 214, 29)
                      : juce::Rectangle<int> (12 + 231 * (slider - 4), 80, 214, 29);
}

// Builds the parameter id, such as "chordGap2" for tone 2. The attachment and controller learning
// both use it, so they refer to the same parameter.
juce::String gapId (int tone) { return "chordGap" + juce::String (tone); }
} // namespace

// The order matters: the watched pointers are filled first because showSelectedPad() and refresh()
// at the end read through them, and the menus have their items before anything is selected in
// them.
HarmonyPanel::HarmonyPanel (CelvaneProcessor& owner)
    : processor (owner),
      tuningMenu (owner),
      bankFolder (celvane::userData::root().getChildFile ("Chord Banks"))
{
    setName ("Chords");
    // A choice index is not negative, so the first refresh() finds a difference and fills in the
    // page. Left at zeros, the snapshot could match a bank whose values are all zero and the pads
    // would stay without labels.
    snapshot.fill (-1);

    auto& parameters = processor.parameters;
    for (int i = 0; i < Harmony::numChoices; ++i)
        watched[(size_t) i] = parameters.getRawParameterValue (Harmony::ids[(size_t) i]);
    // The watched list holds the choices, then the pad degrees, then the pad shapes, and
    // showSelectedPad() relies on that layout. With ten choices, pad index 2 has its degree at 10
    // + 2 = 12 and its shape at 10 + 8 + 2 = 20.
    for (int pad = 0; pad < numPads; ++pad)
    {
        watched[(size_t) (Harmony::numChoices + pad)] = parameters.getRawParameterValue (Harmony::padId (false, pad));
        watched[(size_t) (Harmony::numChoices + numPads + pad)] = parameters.getRawParameterValue (Harmony::padId (true, pad));
    }

    timingButton.setName ("Chord timing");
    timingButton.setButtonText ("Timing >");
    timingButton.onClick = [this] { showTiming (! timingShown); };
    addAndMakeVisible (timingButton);

    for (int i = 0; i < numGapSliders; ++i)
    {
        const int tone = Harmony::firstGapTone + i;
        auto& slider = gapSliders[(size_t) i];
        slider.setName ("Gap before tone " + juce::String (tone));
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 74, 24);
        slider.setTooltip ("Seconds after the preceding tone. Double-click for simultaneous entry.");
        // Added without being made visible, because the panel opens on the setup view;
        // showTiming() reveals the sliders.
        addChildComponent (slider);
        gapAttachments[(size_t) i] = std::make_unique<SliderAttachment> (parameters, gapId (tone), slider);
        slider.learnsFor (gapId (tone));
        // After attaching, which installs the parameter's own text and default: always three
        // decimals with the unit, and a double-click (or Alt-click) back to simultaneous entry.
        slider.textFromValueFunction = nullptr;
        slider.setNumDecimalPlacesToDisplay (3);
        slider.setTextValueSuffix (" s");
        slider.setDoubleClickReturnValue (true, 0.0);
        slider.updateText();
    }

    for (int i = 0; i < numParameterMenus; ++i)
    {
        auto& menu = parameterMenus[(size_t) i];
        menu.setName (Harmony::names[(size_t) i]);
        // The items go in before the attachment is made, since the attachment picks its initial
        // entry from the items present. Ids start at 1 because a combo box uses 0 for no
        // selection.
        menu.addItemList (Harmony::choices (i), 1);
        addAndMakeVisible (menu);
        menuAttachments[(size_t) i] = std::make_unique<ComboBoxAttachment> (parameters, Harmony::ids[(size_t) i], menu);
        menu.learnsFor (Harmony::ids[(size_t) i]);
    }

    bankMenu.setName ("Chord bank");
    // Each of the panel's own menus uses index + 1 as its id, and the handlers below subtract the
    // 1 again.
    for (int i = 0; i < Harmony::numProgressions; ++i)
        bankMenu.addItem (Harmony::progressions[(size_t) i].name, i + 1);
    editPadMenu.setName ("Edit pad");
    for (int pad = 0; pad < numPads; ++pad)
        editPadMenu.addItem ("Pad " + juce::String (pad + 1), pad + 1);
    degreeMenu.setName ("Pad degree");
    for (int degree = 0; degree < Harmony::numDegrees; ++degree)
        degreeMenu.addItem (juce::String (degree + 1), degree + 1);
    formulaMenu.setName ("Pad formula");
    // "From scale" stands for a stored shape of 0, and the chord shapes follow from 1. Id 3 is
    // therefore the second listed chord shape and is stored as 2.
    formulaMenu.addItem ("From scale", 1);
    formulaMenu.addItemList (Harmony::choices (Harmony::chordShape), 2);

    for (auto* menu : { &bankMenu, &editPadMenu, &degreeMenu, &formulaMenu })
        addAndMakeVisible (*menu);

    openButton.setButtonText ("Open bank");
    saveButton.setButtonText ("Save bank");
    latchButton.setButtonText ("Latch");
    releaseButton.setButtonText ("Release pads");
    for (auto* button : { &openButton, &saveButton, &latchButton, &releaseButton })
        addAndMakeVisible (*button);
    // This button flips its own toggle state on a click. The pads do not: their toggle state is a
    // lamp that the code sets to match padOn.
    latchButton.setClickingTogglesState (true);

    // An id of 0 means nothing is selected and is ignored. Calling refresh() directly updates the
    // labels now instead of at the next periodic call.
    bankMenu.onChange = [this]
    {
        if (const int id = bankMenu.getSelectedId(); id > 0)
        {
            processor.harmony.loadProgression (id - 1);
            refresh();
        }
    };
    // Changes which pad the degree and formula menus edit, without touching a parameter. If no
    // entry is selected, it falls back to the first pad.
    editPadMenu.onChange = [this]
    {
        const int id = editPadMenu.getSelectedId();
        selectedPad = id > 0 ? juce::jlimit (1, numPads, id) - 1 : 0;
        showSelectedPad();
    };
    degreeMenu.onChange = [this]
    {
        if (const int id = degreeMenu.getSelectedId(); id > 0)
        {
            processor.harmony.setPad (false, selectedPad, id - 1);
            refresh();
        }
    };
    formulaMenu.onChange = [this]
    {
        if (const int id = formulaMenu.getSelectedId(); id > 0)
        {
            processor.harmony.setPad (true, selectedPad, id - 1);
            refresh();
        }
    };
    openButton.onClick = [this] { fileBank (false); };
    saveButton.onClick = [this] { fileBank (true); };
    releaseButton.onClick = [this] { releasePads(); };
    // The toggle has already flipped when onClick runs, so false means latching was just switched
    // off. Latched pads have had their button release already, so they must be stopped here or
    // they would sound on.
    latchButton.onClick = [this]
    {
        if (! latchButton.getToggleState())
            releasePads();
    };

    for (int pad = 0; pad < numPads; ++pad)
    {
        auto& button = padButtons[(size_t) pad];
        button.setTooltip ("Play pad " + juce::String (pad + 1));
        // Clicked on the press: a release then never "flashes" the button down again, which the
        // state callback would take for a second press of a pad released before it was repainted.
        button.setTriggeredOnMouseDown (true);
        button.onStateChange = [this, pad] { padStateChanged (pad); };
        addAndMakeVisible (button);
    }

    info.setName ("Chord info");
    info.setFont (celvane::look::type (14.0f, false));
    info.setColour (juce::Label::textColourId, juce::Colour (infoColour));
    info.setText (padKeysInfo, juce::dontSendNotification);
    addAndMakeVisible (info);

    tuningMenu.onStatus = [this] (const juce::String& text) { setInfo (text); };
    addAndMakeVisible (tuningMenu);

    selectedPad = 0;
    showSelectedPad();
    refresh();
}

// The notes live in the processor's key state, which the panel only refers to. A pad still
// sounding would otherwise keep its note after the panel is gone.
HarmonyPanel::~HarmonyPanel()
{
    releasePads();
}

// Reads the parameters and not the snapshot, so it is right even before the first refresh().
// Suppressing notifications keeps these selections from running the onChange handlers, which would
// write the values back to the harmony.
void HarmonyPanel::showSelectedPad()
{
    const auto degree = (int) watched[(size_t) (Harmony::numChoices + selectedPad)]->load();
    const auto shape = (int) watched[(size_t) (Harmony::numChoices + numPads + selectedPad)]->load();
    editPadMenu.setSelectedId (selectedPad + 1, juce::dontSendNotification);
    degreeMenu.setSelectedId (degree + 1, juce::dontSendNotification);
    formulaMenu.setSelectedId (shape + 1, juce::dontSendNotification);
}

// Buttons also report hovering as a state change, so comparing with padDown filters out everything
// but real presses and releases. With Latch on, the first press starts the note, its release
// changes nothing, the second press stops it and that release leaves it off. Without Latch, the
// note lasts as long as the press.
void HarmonyPanel::padStateChanged (int pad)
{
    auto& button = padButtons[(size_t) pad];
    const bool down = button.isDown();
    if (down == padDown[(size_t) pad])
        return;
    padDown[(size_t) pad] = down;

    const bool latched = latchButton.getToggleState();
    if (down)
    {
        // Playing a pad also selects it, so the editing menus follow the pad last pressed.
        selectedPad = pad;
        showSelectedPad();
        // Without Latch a press starts the note; with it, a press on a pad that is already
        // sounding is the one that ends it.
        if (! latched || ! padOn[(size_t) pad])
        {
            processor.padState.noteOn (padChannel, pad, padVelocity);
            padOn[(size_t) pad] = true;
            button.setToggleState (true, juce::dontSendNotification);
        }
        else
        {
            stopPad (pad);
        }
        return;
    }

    // A latched pad, or one already stopped by its press, keeps its state on release.
    if (latched || ! padOn[(size_t) pad])
        button.setToggleState (padOn[(size_t) pad], juce::dontSendNotification);
    else
        stopPad (pad);
}

// Both callers check padOn first, so the note-off answers a note this panel started.
void HarmonyPanel::stopPad (int pad)
{
    processor.padState.noteOff (padChannel, pad, 0.0f);
    padOn[(size_t) pad] = false;
    padButtons[(size_t) pad].setToggleState (false, juce::dontSendNotification);
}

// Sends note-offs just for pads in padOn, leaving other keys in the shared state alone. padDown
// stays as it is: a pad still held by the mouse then sees its later release as a change, finds
// padOn false and sends no second note-off.
void HarmonyPanel::releasePads()
{
    for (int pad = 0; pad < numPads; ++pad)
    {
        if (padOn[(size_t) pad])
            processor.padState.noteOff (padChannel, pad, 0.0f);
        padOn[(size_t) pad] = false;
        padButtons[(size_t) pad].setToggleState (false, juce::dontSendNotification);
    }
}

// Compares all watched values at once, as whole numbers because they are choice indices. One
// difference rewrites every pad label, since a change of key or scale can rename several chords.
void HarmonyPanel::refresh()
{
    std::array<int, numWatched> values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (int) watched[i]->load();
    if (values == snapshot)
        return;
    snapshot = values;

    for (int pad = 0; pad < numPads; ++pad)
        padButtons[(size_t) pad].setButtonText (padText (pad));

    if (const int progression = processor.harmony.currentProgression(); progression >= 0)
    {
        bankMenu.setSelectedId (progression + 1, juce::dontSendNotification);
    }
    else
    {
        // Clearing the selection also empties the menu's text, so the "Custom bank" text has to be
        // set afterwards.
        bankMenu.setSelectedId (0, juce::dontSendNotification);
        bankMenu.setText ("Custom bank", juce::dontSendNotification);
    }

    showSelectedPad();
}

juce::String HarmonyPanel::padText (int pad) const
{
    // The window's typeface has no music sharp or flat sign; "#" and "b" read the same, as in the step grid.
    return juce::String (pad + 1) + "   "
           + processor.harmony.padName (pad).replaceCharacter (sharpSign, '#').replaceCharacter (flatSign, 'b');
}

void HarmonyPanel::showTiming (bool on)
{
    timingShown = on;
    for (auto& menu : parameterMenus)
        menu.setVisible (! on);
    for (auto* menu : { &bankMenu, &editPadMenu, &degreeMenu, &formulaMenu })
        menu->setVisible (! on);
    for (auto& slider : gapSliders)
        slider.setVisible (on);
    timingButton.setButtonText (on ? "< Chord setup" : "Timing >");
    info.setText (on ? timingInfo : padKeysInfo, juce::dontSendNotification);
    // The captions are painted by the panel and are not components, so switching the controls'
    // visibility does not replace them.
    repaint();
}

juce::File HarmonyPanel::proposedBankFile() const
{
    return celvane::look::freeFile (bankFolder, "Celvane bank", ".clvbank");
}

// Returns while the dialog is still open. The chooser is a member because it must stay alive until
// the callback has run; a local one would be destroyed on return.
void HarmonyPanel::fileBank (bool save)
{
    // Done for opening too, so that the dialog has an existing folder to start in.
    bankFolder.createDirectory();

    using Flags = juce::FileBrowserComponent::FileChooserFlags;
    if (save)
    {
        chooser = std::make_unique<juce::FileChooser> ("Save chord bank", proposedBankFile(), "*.clvbank", true);
    }
    else
    {
        chooser = std::make_unique<juce::FileChooser> ("Open chord bank", bankFolder, "*.clvbank;*.rm53bank", true);
    }

    const int chooserFlags = save ? (Flags::saveMode | Flags::canSelectFiles | Flags::warnAboutOverwriting)
                           : (Flags::openMode | Flags::canSelectFiles);

    // The panel may be deleted while the dialog is open; the safe pointer then reads as null and
    // the result is dropped. Cancelling gives an empty File, which is ignored as well.
    juce::Component::SafePointer<HarmonyPanel> safeThis (this);
    chooser->launchAsync (chooserFlags, [safeThis, save] (const juce::FileChooser& finished)
    {
        const auto file = finished.getResult();
        if (safeThis == nullptr || file == juce::File())
            return;
        safeThis->bankChosen (save, file);
    });
}

// Saving forces the bank extension, so "Verse.txt" is written as "Verse.clvbank". Opening keeps
// the name, because the dialog also offers files ending in .rm53bank. The refresh() shows a newly
// read bank at once and returns early if no value changed.
void HarmonyPanel::bankChosen (bool save, const juce::File& chosen)
{
    const auto file = save ? chosen.withFileExtension ("clvbank") : chosen;
    const bool done = save ? processor.harmony.writeBank (file) : processor.harmony.readBank (file);
    setInfo (done ? file.getFileName() : bankFailure);
    refresh();
}

void HarmonyPanel::setInfo (const juce::String& text)
{
    info.setText (text, juce::dontSendNotification);
    info.setTooltip (text); // a long reason may not fit the line
}

void HarmonyPanel::parentHierarchyChanged()
{
    // Children made before the panel joined its window cached the default look (slider text boxes
    // take their colours and font when created); let them take the window's look now.
    sendLookAndFeelChange();
}

// Positions are fixed pixels that ignore the panel's own size. The last pad ends at 12 + 115 * 7 +
// 109 = 926 and the formula menu at 629 + 301 = 930, so a narrower panel would cut controls off.
void HarmonyPanel::resized()
{
    for (int i = 0; i < numParameterMenus; ++i)
        parameterMenus[(size_t) i].setBounds (menuBounds[(size_t) i]);
    bankMenu.setBounds (bankBounds);
    editPadMenu.setBounds (editPadBounds);
    degreeMenu.setBounds (degreeBounds);
    formulaMenu.setBounds (formulaBounds);

    openButton.setBounds (12, 125, 86, 28);
    saveButton.setBounds (104, 125, 86, 28);
    latchButton.setBounds (206, 125, 65, 28);
    releaseButton.setBounds (277, 125, 106, 28);
    info.setBounds (397, 123, 297, 31);
    tuningMenu.setBounds (704, 125, 104, 28);
    timingButton.setBounds (815, 125, 110, 28);

    for (int i = 0; i < numGapSliders; ++i)
        gapSliders[(size_t) i].setBounds (gapBounds (i));
    for (int pad = 0; pad < numPads; ++pad)
        padButtons[(size_t) pad].setBounds (12 + 115 * pad, 172, 109, 57);
}

void HarmonyPanel::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (backgroundColour));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 7.0f);

    g.setFont (celvane::look::type (14.0f, false));
    g.setColour (juce::Colour (captionColour));
    // Places the text 21 pixels above its control at a height of 20, leaving one pixel between
    // them: a menu at y = 81 gets its caption from 60 to 80.
    const auto caption = [&g] (const juce::String& text, juce::Rectangle<int> control)
    {
        g.drawText (text, control.getX(), control.getY() - 21, control.getWidth(), 20,
                    juce::Justification::centredLeft, true);
    };

    if (timingShown)
    {
        for (int i = 0; i < numGapSliders; ++i)
        {
            // A slider sets the gap before its tone, so the caption names the tone before it
            // first: tone 2 reads "Tone 1 to 2".
            const int tone = Harmony::firstGapTone + i;
            caption ("Tone " + juce::String (tone - 1) + " to " + juce::String (tone), gapBounds (i));
        }
        return;
    }

    // Indexed like menuBounds and parameterMenus, so these lists must keep the same order and
    // length.
    static const char* const captions[] = { "Play mode", "Tonic", "Scale", "Chord formula", "Chord tones",
                                            "Voicing", "Inversion", "Outside scale" };
    for (int i = 0; i < numParameterMenus; ++i)
        caption (captions[i], menuBounds[(size_t) i]);
    caption ("Progression bank", bankBounds);
    caption ("Edit pad", editPadBounds);
    caption ("Degree", degreeBounds);
    caption ("Pad formula", formulaBounds);
}
