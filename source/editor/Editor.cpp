// The window's construction, layout and scaling, page switching, dial value texts and the 12 Hz refresh.
// Painting is in EditorPainting.cpp, sound browsing in EditorSounds.cpp, effect menus in EditorEffects.cpp.
#include "Editor.h"

#include "AudioOutput.h"
#include "CelvaneArt.h"
#include "Palette.h"

#include "../harmony/Harmony.h"
#include "../processor/CelvaneProcessor.h"

#include <cmath>

using namespace celvane::look;

namespace
{
// These two rows are drawn as horizontal bars instead of rotary dials and stay visible on every
// page, so the layout, the visibility loop and the colours treat them apart from the page rows.
constexpr int outputRow = celvane::sound::master;
constexpr int orbitRow = celvane::sound::orbitDepth;
constexpr int clockRow = CelvaneEditor::numDials; // the clock dial stands after the fifty sound rows

constexpr float dialStartAngle = 3.8327432f; // 1.22 pi: about seven o'clock
constexpr float dialEndAngle = 8.733627f;    // 2.78 pi: about five o'clock

// The position is the page number tested throughout: 3 shows the harmony panel and 5 the sequence
// panel, the two pages without dials. Reordering the names means changing those tests too.
const std::array<const char*, CelvaneEditor::numPages> pageNames { "Layers", "Motion", "Space",
                                                                  "Chords", "Strike", "Steps" };

// Rows whose dials shape a curve trace; moving one repaints the trace strip.
bool drawsTrace (int row)
{
    // Relies on the order of the sound rows: everything up to wander, then the run from bodyDecay
    // to filterStrike. A row inserted inside either range joins the trace without further change.
    return row <= celvane::sound::wander || (row >= celvane::sound::bodyDecay && row <= celvane::sound::filterStrike);
}

// The first group of four dials on every page is copper, the second aqua; the effect rows count from
// the first row after Output.
juce::Colour accentOf (int row)
{
    if (row == clockRow)
        return copper;
    // The effect rows restart the count, so the row after Output gives k = 0 and copper, and the
    // one four further gives k = 4 and aqua. Output itself gives -1, whose remainder in C++ is -1,
    // so it counts as copper.
    const auto k = static_cast<std::int8_t> (row < outputRow ? row : row - (outputRow + 1));
    return k % 8 < 4 ? copper : aqua;
}

// Reads the parameter's current value in its own units, not normalised. The id must belong to an
// existing parameter, because the pointer JUCE returns for an unknown one is null and is
// dereferenced here.
float raw (CelvaneProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}
} // namespace

// The number of decimals is settled in layers, each overriding the one before: the unit's default,
// then the row's own choice, then the rule for short times. The order of the tests therefore
// matters.
juce::String CelvaneEditor::valueText (int row, double x)
{
    using namespace celvane::sound;
    // The clock dial's value is an index into the table of divisions, so 3.6 rounds to entry 4 and
    // values outside the table are clamped to its ends. It has to return here, since clockRow is
    // no sound row to look up in specs.
    if (row == clockRow)
        return celvane::echoClock::times[(size_t) juce::jlimit (0, celvane::echoClock::numTimes - 1,
                                                                (int) std::round (x))]
            .label;

    const juce::String unit = celvane::specs[(size_t) row].unit;
    int digits = 1;
    if (row == cutoff || row == echoTime)
        digits = 0;
    else if (unit == "%")
        digits = std::abs (x - std::round (x)) < 0.01 ? 0 : 1;

    if (row == haloTune || row == sweep || row == bendDepth || row == fmRatio || row == filterStrike)
        digits = 2;
    else if (row == rise || row == fall || row == bloom || row == bodyDecay || row == chorusRate || row == flangerRate)
        digits = 3;
    else if (row == satTone || row == orbitDepth)
        digits = 0;

    // Comes last so that it wins over the row's choice: 0.05 s reads "0.050 s" where one decimal
    // would hide the difference between neighbouring short times.
    if (unit == "s" && x < 0.1)
        digits = 3;
    return juce::String (x, digits) + " " + unit;
}

// Builds the window in a fixed order: the children and their handlers, the dials with their
// attachments, the library and sound state, and finally the stored page and size, which run the
// first real layouts. Members are initialised in the order Editor.h declares them, not in the
// order of this list; playPanel takes history, so history must stay declared before it.
CelvaneEditor::CelvaneEditor (CelvaneProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      flight (owner),
      processor (owner),
      art (juce::ImageCache::getFromMemory (CelvaneArt::Perijove_png, CelvaneArt::Perijove_pngSize)),
      library (LibraryPanel::defaultStorage()),
      browseButton ("Browse"),
      favouriteButton ("Favourite"),
      compareA ("A"),
      compareB ("B"),
      copyButton ("A > B"),
      outputSettingsButton ("Audio settings..."),
      previousButton ("<"),
      nextButton (">"),
      openButton ("Open"),
      saveButton ("Save"),
      inspireButton ("Inspire"),
      evolveButton ("Evolve"),
      undoButton ("Undo"),
      redoButton ("Redo"),
      history (owner),
      about (aqua, "Rhythm and Melody Synthesizer"),
      keyboard (owner),
      harmonyPanel (owner),
      sequencePanel (owner.sequence),
      tooltips (this, 600),
      controllersPanel (owner.controllers, owner.parameters),
      focusRing (std::make_unique<FocusRing> (*this)),
      playButton ("Play"),
      playPanel (owner, history),
      mpeBadge (owner)
{
    keyboard.refresh();

    // The children take the skin from their parent, so it is set once here. The destructor has to
    // take it off again.
    setLookAndFeel (&skin);
    setOpaque (true);

    addAndMakeVisible (harmonyPanel);
    addAndMakeVisible (sequencePanel);
    addAndMakeVisible (spaceModules);
    for (auto& menu : effectMenus)
        addAndMakeVisible (menu);
    // Each menu applies its chosen preset; rebuildEffects installs the handlers with the items.
    rebuildEffects();

    spaceModules.setName ("Space modules");
    spaceModules.addItemList ({ "Echo / Diffuse space", "Reverb / Chorus", "Saturation / Flanger" }, 1);
    spaceModules.setSelectedId (1, juce::dontSendNotification);
    spaceModules.onChange = [this] {
        // Item ids start at 1 because a ComboBox uses 0 for no selection; the module index is the
        // id less one. The menus are rebuilt before showPage, which synchronises them and then
        // shows and places the dials of the new module.
        spaceModule = spaceModules.getSelectedId() - 1;
        rebuildEffects();
        showPage (2);
    };

    struct KeyboardMenu
    {
        celvane::LearnableComboBox& menu;
        const char* name;
        int choice;
    };
    // One entry for each element of keyboardAttachments, as the loop below indexes both with the
    // same i.
    const KeyboardMenu keyboardMenus[] = { { keyboardSize, "Keyboard size", celvane::Harmony::keyboardKeys },
                                           { keyboardOctave, "Keyboard octave", celvane::Harmony::keyboardOctave } };
    for (size_t i = 0; i < keyboardAttachments.size(); ++i)
    {
        const auto& [menu, name, choice] = keyboardMenus[i];
        addAndMakeVisible (menu);
        menu.setName (name);
        // The items must be in place before the attachment is made: on creation it selects the
        // item for the parameter's value, and an empty menu would have nothing to select.
        menu.addItemList (celvane::Harmony::choices (choice), 1);
        keyboardAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
            processor.parameters, celvane::Harmony::ids[(size_t) choice], menu);
        menu.learnsFor (celvane::Harmony::ids[(size_t) choice]);
        menu.onChange = [this] { keyboardRange(); };
    }

    for (auto* c : std::initializer_list<juce::Component*> { &flight, &soundMenu, &previousButton, &nextButton,
                                                              &openButton, &saveButton, &keyboard })
        addAndMakeVisible (c);
    // addChildComponent leaves a component hidden, so the library and the save panel stay out of
    // sight until they are opened.
    addChildComponent (library);
    addChildComponent (savePanel);
    for (auto* c : std::initializer_list<juce::Component*> { &browseButton, &favouriteButton, &compareA, &compareB,
                                                              &copyButton })
        addAndMakeVisible (c);
    browseButton.setComponentID ("search");
    favouriteButton.setComponentID ("star");
    // Matches activeSlot, which starts at 0.
    compareA.setToggleState (true, juce::dontSendNotification);

    addAndMakeVisible (about.openButton);
    // Set once here, as the table in resized() does not hold this button. The bounds are in design
    // pixels, and the transform given to each child there scales them.
    about.openButton.setBounds (893, 10, 76, 32);
    addChildComponent (about);

    playButton.setComponentID ("play");
    playButton.setTitle ("Play settings");
    playButton.setTooltip ("Play settings: voice mode, glide, voices, velocity curve, master tune and MPE");
    // The lit state follows the panel's visibility, which can also change without a click on this
    // button, so the handlers set it themselves.
    playButton.setClickingTogglesState (false);
    playButton.onClick = [this]
    {
        playPanel.open (! playPanel.isVisible());
        playButton.setToggleState (playPanel.isVisible(), juce::dontSendNotification);
    };
    playPanel.onClose = [this]
    {
        playButton.setToggleState (false, juce::dontSendNotification);
        // Focus goes back to the button that opens the panel, but JUCE expects a component to be
        // showing when it grabs the focus.
        if (playButton.isShowing())
            playButton.grabKeyboardFocus();
    };
    // The learned controllers' overview is one of the play settings' MIDI matters, so it opens from there too.
    playPanel.onShowControllers = [this]
    {
        playPanel.close();
        showControllers (true);
    };
    addAndMakeVisible (playButton);
    addChildComponent (playPanel);
    addChildComponent (mpeBadge);

    for (auto* c : std::initializer_list<juce::Component*> { &inspireButton, &evolveButton, &undoButton, &redoButton })
        addAndMakeVisible (c);
    installSoundHandlers();
    installHistory();

    for (int i = 0; i < numPages; ++i)
    {
        auto& tab = tabs[(size_t) i];
        tab.setButtonText (pageNames[(size_t) i]);
        tab.setComponentID ("tab" + juce::String (i));
        // i is captured by value; a reference to the loop variable would dangle by the time a tab
        // is clicked.
        tab.onClick = [this, i] { showPage (i); };
        addAndMakeVisible (tab);
    }

    // Runs one step past the sound rows: i from 0 to 49 sets up the row dials and i = 50 the clock
    // dial, which shares the same styling and attachment code.
    for (int i = 0; i <= numDials; ++i)
    {
        auto& dial = i == clockRow ? clockDial : dials[(size_t) i];
        auto& slider = dial.slider;
        const bool clock = i == clockRow;
        // For the clock dial this refers to row 0 just so that the reference is valid; each use of
        // spec below picks the clock's own name or id instead.
        const auto& spec = celvane::specs[(size_t) (clock ? 0 : i)];

        slider.setName (clock ? "Clock division" : spec.name);
        const bool linear = i == outputRow || i == orbitRow;
        slider.setSliderStyle (linear ? juce::Slider::LinearHorizontal : juce::Slider::RotaryHorizontalVerticalDrag);
        // The text box is 61 pixels wide for Output, 43 for orbit and 79 below the rotary dials.
        // The linear sliders have just 204 and 125 pixels in all, so a wider box shortens their
        // track.
        slider.setTextBoxStyle (linear ? juce::Slider::TextBoxRight : juce::Slider::TextBoxBelow, false,
                                i == outputRow ? 61 : i == orbitRow ? 43 : 79, 24);

        const auto accent = accentOf (i);
        slider.setColour (juce::Slider::rotarySliderFillColourId, accent);
        slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
        slider.setColour (juce::Slider::textBoxTextColourId, i == outputRow ? ivory : accent);
        slider.setRotaryParameters (dialStartAngle, dialEndAngle, true);
        if (! clock && drawsTrace (i))
            slider.onValueChange = [this] {
                // Repaints the strip from y = 293 to 342, directly above the dials that start at
                // 349. Pages 0, 1 and 4 are the ones that show it, and an open library covers it.
                if (! library.isVisible() && (page == 0 || page == 1 || page == 4))
                    repaintDesign (juce::Rectangle<float>::leftTopRightBottom (16.0f, 293.0f, 964.0f, 342.0f));
            };

        dial.label.setText (slider.getName(), juce::dontSendNotification);
        dial.label.setFont (type (16.0f, false));
        dial.label.setJustificationType (juce::Justification::centred);
        dial.label.setColour (juce::Label::textColourId, ivory);
        dial.label.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (slider);
        addAndMakeVisible (dial.label);

        dial.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            processor.parameters, clock ? celvane::echoClock::id : spec.id, slider);
        slider.learnsFor (clock ? celvane::echoClock::id : spec.id);
        // After attaching: the attachment installs the parameter's own texts, which these replace.
        slider.textFromValueFunction = [i] (double x) { return valueText (i, x); };
        // The clock's text is a division's label and not a number, so there is nothing to type
        // into it.
        if (clock)
            slider.setTextBoxIsEditable (false);
        // Replacing the text function does not redraw the box by itself; without this it would
        // keep the attachment's text until the value next changed.
        slider.updateText();
    }

    // Must follow the loop, which gives every label the slider's full name and a larger font. The
    // orbit label has just 42 by 24 pixels. The slider keeps its full name.
    dials[orbitRow].label.setFont (type (13.5f, false));
    dials[orbitRow].label.setText ("Orbit", juce::dontSendNotification);
    addAndMakeVisible (echoInfo);
    echoInfo.setFont (type (13.0f, false));
    echoInfo.setJustificationType (juce::Justification::centredRight);
    echoInfo.setColour (juce::Label::textColourId, muted);

    // keyboardRange() sizes the keys so that the whole range fits the strip, which leaves nothing
    // to scroll to.
    keyboard.setScrollButtonsVisible (false);
    keyboard.setOctaveForMiddleC (4);
    // With the second argument true, the height at which a key is clicked scales the velocity, and
    // 0.76 sets its upper end.
    keyboard.setVelocity (0.76f, true);
    keyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colour (0xffb5c3c0));
    keyboard.setColour (juce::MidiKeyboardComponent::blackNoteColourId, juce::Colour (0xff152027));
    keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, copper.withAlpha (0.82f));
    keyboard.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, aqua.withAlpha (0.48f));
    keyboard.setName ("Performance keyboard");
    keyboard.refresh();

    // Only the Standalone application has an output of its own to be silent on.
    outputNotice.setText ("No audio output is open: Celvane plays silently.", juce::dontSendNotification);
    outputNotice.setFont (type (14.0f, true));
    outputNotice.setColour (juce::Label::textColourId, copper);
    outputNotice.setColour (juce::Label::backgroundColourId, panel.withAlpha (0.9f));
    outputNotice.setColour (juce::Label::outlineColourId, copper.withAlpha (0.6f));
    // The order is top, left, bottom, right. The right border ends the text at x = 20 + 640 - 150
    // = 510, clear of the settings button that starts at 522.
    outputNotice.setBorderSize ({ 1, 12, 1, 150 });
    outputSettingsButton.setTooltip ("Choose an audio device and its outputs.");
    outputSettingsButton.onClick = [] {
        if (const auto& output = celvane::audioOutput::current(); output.showSettings)
            output.showSettings();
    };
    // At the back, so the library and the About card cover them.
    addChildComponent (outputNotice, 0);
    // Index 1 puts the button just in front of the notice at 0, on which it lies.
    addChildComponent (outputSettingsButton, 1);
    showOutputState();

    installLibraryHandlers();
    rebuildMenu();
    readLibrary();
    syncSound();
    setWantsKeyboardFocus (true); // a click on the window's background still reaches the undo keys

    // Before the first layout, which places and scales what it adds.
    installKeyboard();

    // Read the stored width first: setting the limits already resizes the empty window to the smallest
    // size, and that layout would overwrite the stored width with 840.
    const int width = processor.editorWidth.load();
    setResizable (true, true);
    // The limits are the design's 980 x 660 at about 86 and at 180 percent: 1764 / 980 = 1.8 and
    // 660 x 1.8 = 1188. The largest entry of zoomSteps depends on the upper limit, and resized()
    // on the lower one.
    setResizeLimits (840, 566, 1764, 1188);
    getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);
    showPage (processor.editorPage.load());
    // The height follows from the stored width at the design's ratio: 1225 wide gives 825 high.
    setSize (width, juce::roundToInt (width * (double) designHeight / (double) designWidth));
    startTimerHz (12);
}

CelvaneEditor::~CelvaneEditor()
{
    // Stops the refresh and drops the chooser and the save handler while the members they use
    // still exist. The skin is detached because it is a member and is destroyed before the
    // Component base, which would otherwise still point to it.
    stopTimer();
    chooser.reset();
    savePanel.onSave = nullptr;
    setLookAndFeel (nullptr);
}

void CelvaneEditor::timerCallback()
{
    // A hidden window skips its refreshes. The first tick after it shows again catches up, since
    // updateIndicators() compares the current state with what was last drawn.
    if (isShowing())
        updateIndicators();
}

// Turns position k (0 to 7) on the current page into a sound row. Page 4 starts at bodyDecay and
// page 2 at the first row of the chosen module; pages 0 and 1 count in eights, so k = 3 on page 1
// is row 11. Pages 3 and 5 have no dials, yet the formula would still return a row for them, so
// callers must rule them out first.
int CelvaneEditor::dialAt (int k) const
{
    if (page == 4)
        return celvane::sound::bodyDecay + k;
    if (page == 2)
        return k + std::array<int, 3> { celvane::sound::echo, celvane::sound::roomMix,
                                        celvane::sound::satMix }[(size_t) juce::jlimit (0, 2, spaceModule)];
    return 8 * page + k;
}

bool CelvaneEditor::isPageRow (int row) const
{
    if (page == 3 || page == 5)
        return false;
    const int first = dialAt (0);
    return row >= first && row < first + 8;
}

juce::AffineTransform CelvaneEditor::layoutTransform() const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // An empty window would give a scale of zero, which cannot be inverted to map the mouse back,
    // so the identity stands in until there is a size.
    if (w <= 0.0f || h <= 0.0f)
        return {};
    // The smaller ratio keeps the whole design visible, and the spare room is split evenly. A
    // window of 1000 x 660 gives a scale of 1 and a shift of 10 pixels to the right.
    const float s = juce::jmin (w / (float) designWidth, h / (float) designHeight);
    return juce::AffineTransform::scale (s).translated ((w - (float) designWidth * s) / 2.0f,
                                                        (h - (float) designHeight * s) / 2.0f);
}

void CelvaneEditor::repaintDesign (juce::Rectangle<float> area)
{
    // Rounds outwards to whole pixels, so a scaled area leaves no stale edge behind.
    repaint (area.transformedBy (layoutTransform()).getSmallestIntegerContainer());
}

// Places the children in design pixels and leaves the scaling to one shared transform. showPage()
// calls it as well as JUCE, because the page and the space module decide which dials get bounds;
// the dials of other pages keep their old ones while hidden.
void CelvaneEditor::resized()
{
    if (getWidth() > 0)
        updateBanner();

    struct Place
    {
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };
    const Place places[] = {
        { &browseButton, { 177, 10, 89, 32 } },
        { &previousButton, { 272, 10, 30, 32 } },
        { &soundMenu, { 307, 10, 178, 32 } },
        { &nextButton, { 490, 10, 30, 32 } },
        { &favouriteButton, { 525, 10, 33, 32 } },
        { &playButton, { 566, 10, 56, 32 } },
        { &playPanel, { 170, 62, 640, 412 } },
        { &mpeBadge, { 61, 31, 34, 14 } },
        { &compareA, { 632, 10, 31, 32 } },
        { &compareB, { 666, 10, 31, 32 } },
        { &copyButton, { 701, 10, 54, 32 } },
        { &openButton, { 761, 10, 56, 32 } },
        { &saveButton, { 822, 10, 66, 32 } },
        { &about, { 0, 0, designWidth, designHeight } },
        { &controllersPanel, { 0, 0, designWidth, designHeight } },
        { &windowButton, { 141, 10, 30, 32 } },
        { &library, { 0, 52, 980, 487 } },
        { &savePanel, { 0, 52, 980, 487 } },
        { &flight, { 675, 67, 288, 154 } },
        { &dials[orbitRow].label, { 784, 73, 42, 24 } },
        { &dials[orbitRow].slider, { 828, 73, 125, 24 } },
        { &inspireButton, { 704, 243, 74, 30 } },
        { &evolveButton, { 783, 243, 74, 30 } },
        { &undoButton, { 862, 243, 49, 30 } },
        { &redoButton, { 915, 243, 49, 30 } },
        { &outputNotice, { 20, 58, 640, 30 } },
        { &outputSettingsButton, { 522, 61, 134, 24 } },
        { &harmonyPanel, { 18, 284, 944, 248 } },
        { &sequencePanel, { 18, 284, 944, 248 } },
        { &spaceModules, { 164, 285, 250, 28 } },
        { &echoInfo, { 435, 285, 516, 28 } },
        { &effectMenus[0], { 252, 328, 216, 28 } },
        { &effectMenus[1], { 730, 328, 216, 28 } },
        { &keyboardSize, { 508, 551, 113, 26 } },
        { &keyboardOctave, { 629, 551, 109, 26 } },
        { &keyboard, { 20, 584, 718, 62 } },
        { &dials[outputRow].slider, { 758, 577, 204, 32 } },
        { &clockDial.label, { 205, 372, 92, 24 } },
        { &clockDial.slider, { 205, 394, 92, 126 } },
    };
    for (const auto& place : places)
        place.component->setBounds (place.bounds);
    for (int i = 0; i < numPages; ++i)
        tabs[(size_t) i].setBounds (9 + 112 * i, 236, 109, 44);

    if (page != 3 && page != 5)
    {
        // The Space page starts lower, below its effect menus that end at y = 356. The slider
        // height of 498 - top makes the dials end at 520 in both cases.
        const int top = page == 2 ? 372 : 349;
        for (int k = 0; k < 8; ++k)
        {
            auto& dial = dials[(size_t) dialAt (k)];
            if (page == 2 && spaceModule == 0 && k < 4)
            {
                // Narrower echo dials leave room for the clock dial between them.
                const int x = (k + k / 2) * 92 + 21;
                // The extra k / 2 skips one column after the second dial: x is 21, 113, 297 and
                // 389, and the gap from 205 to 297 is exactly where the clock dial's entry in the
                // table stands.
                dial.label.setBounds (x, 372, 92, 24);
                dial.slider.setBounds (x, 394, 92, 126);
                continue;
            }
            // Two groups of four, 478 pixels apart: k = 3 lands at 367 and k = 4 at 503.
            const int x = (k / 4) * 478 + (k % 4) * 114 + 25;
            dial.label.setBounds (x, top, 108, 24);
            dial.slider.setBounds (x, top + 22, 108, 498 - top);
        }
    }

    const auto transform = layoutTransform();
    // The scale is uniform, so the determinant is its square and the root gives the zoom back:
    // 1.5625 becomes 1.25. The floor keeps tooltips at no less than half size.
    skin.tooltipScale = juce::jmax (0.5f, std::sqrt (std::abs (transform.getDeterminant())));
    // The tooltip window, the focus ring and the resize corner work in window pixels, so scaling
    // them would misplace them.
    for (auto* child : getChildren())
        if (child != &tooltips && child != focusRing.get() && dynamic_cast<juce::ResizableCornerComponent*> (child) == nullptr)
            child->setTransform (transform);
    focusRing->setBounds (getLocalBounds());

    // Matches the lower resize limit of 840, so the empty window's layouts during construction do
    // not replace the stored width.
    if (getWidth() > 839)
        processor.editorWidth.store (getWidth());

    keyboardRange();
}

void CelvaneEditor::showPage (int p)
{
    // Must run before page is overwritten, as the old value tells that the chord pads are being
    // left.
    if (p != 3 && page == 3)
        harmonyPanel.releasePads();
    page = juce::jlimit (0, numPages - 1, p);
    processor.editorPage.store (page); // the window opens here again, in this session and the next

    sequencePanel.setVisible (page == 5);
    harmonyPanel.setVisible (page == 3);
    spaceModules.setVisible (page == 2);
    for (auto& menu : effectMenus)
        menu.setVisible (page == 2);
    // The clock dial and the echo times belong to the echo module, the first of the three.
    const bool clock = page == 2 && spaceModule == 0;
    clockDial.slider.setVisible (clock);
    clockDial.label.setVisible (clock);
    echoInfo.setVisible (clock);

    if (page == 2)
        syncEffects();

    for (int i = 0; i < numPages; ++i)
        tabs[(size_t) i].setToggleState (i == page, juce::dontSendNotification);

    for (int r = 0; r < numDials; ++r)
    {
        const bool shown = r == outputRow || r == orbitRow || isPageRow (r);
        dials[(size_t) r].slider.setVisible (shown);
        // Output shows its slider on every page, but its label stays hidden.
        dials[(size_t) r].label.setVisible (shown && r != outputRow);
    }

    // The dials just made visible may have no bounds yet, or those of another layout, so the page
    // is laid out again.
    resized();
    repaint();
}

void CelvaneEditor::showOutputState()
{
    const auto& output = celvane::audioOutput::current();
    // The first test asks whether an isOpen function is installed at all; without one the notice
    // stays hidden.
    const bool silent = output.isOpen && ! output.isOpen();
    if (silent == outputNotice.isVisible())
        return;
    outputNotice.setVisible (silent);
    outputSettingsButton.setVisible (silent);
}

// Polls the processor and redraws just the areas whose shown value differs, so an idle window
// costs little. The shown... members hold what was last drawn, and setting one to -1 forces its
// area to be redrawn.
void CelvaneEditor::updateIndicators()
{
    showOutputState();
    updateLearnedMarks();
    focusRing->follow();
    pollLibrary();
    if (processor.soundRevision.load() != shownRevision || processor.edited() != shownEdited)
        syncSound();
    if (page == 2 && ! library.isVisible())
        syncEffects();
    if (! library.isVisible())
        flight.refresh();

    const int tuning = processor.tuningRevision.load();
    if (tuning != shownTuning)
    {
        // This block has to stand before the tonic and scale check, which sees the -1 in the same
        // tick and repaints the footer text.
        shownTuning = tuning;
        tuningLabel = TuningMenu::label (processor.tuning());
        shownTonic = -1; // the key display shares its place with the tuning's name
    }

    const int tonic = (int) raw (processor, "tonic"), scale = (int) raw (processor, "scale");
    if (tonic != shownTonic || scale != shownScale)
    {
        shownTonic = tonic;
        shownScale = scale;
        repaintDesign (juce::Rectangle<float>::leftTopRightBottom (265.0f, 547.0f, 495.0f, 581.0f));
    }

    keyboard.refresh();
    // Also catches a keyboard size or octave changed by the host, and returns at once when neither
    // moved.
    keyboardRange();

    if (! library.isVisible())
    {
        if (page == 3)
            harmonyPanel.refresh();
        else if (page == 5)
            sequencePanel.refresh();
    }

    // Each meter holds a new peak and otherwise falls by 0.76 per tick until it is below -80 dB.
    const int v = processor.activeVoices.load();
    const auto fall = [] (float peak, float shown) {
        // With no new peak, 1.0 falls to 0.76, then 0.578, and reaches zero after 34 ticks, just
        // under three seconds at 12 Hz.
        const float m = juce::jmax (peak, 0.76f * shown);
        return m > 0.0001f ? m : 0.0f;
    };
    // The exchange takes the peak and resets it in one atomic step, so a peak written between a
    // separate read and reset cannot be lost.
    const float left = fall (processor.peakLeft.exchange (0.0f), meterLeft);
    const float right = fall (processor.peakRight.exchange (0.0f), meterRight);
    // Very small falls are not redrawn, but the last drop to zero starts above 0.0001 and so
    // passes this test, which clears the bar.
    const bool metersMoved = std::abs (left - meterLeft) > 0.0001f || std::abs (right - meterRight) > 0.0001f;
    meterLeft = left;
    meterRight = right;
    const int limit = processor.playSettings().voices;
    if (v != voices || limit != voiceLimit || metersMoved)
        repaintDesign (juce::Rectangle<float>::leftTopRightBottom (750.0f, 546.0f, 980.0f, 660.0f));
    voices = v;
    voiceLimit = limit;

    // The count is in ticks, so 36 would keep a message for three seconds. At zero the countdown
    // rests until a new message sets it.
    if (statusTicks > 0 && --statusTicks == 0)
    {
        status.clear();
        repaint();
    }
}

// Fits the chosen number of keys to the strip. Besides the layout, the timer and both menus call
// it, hence the early return when nothing changed.
void CelvaneEditor::keyboardRange()
{
    // The parameter holds a position in the list of key counts, not the count itself, and is
    // clamped to the list.
    const int keys = celvane::Harmony::keyCounts[(size_t) juce::jlimit (
        0, (int) celvane::Harmony::keyCounts.size() - 1, (int) raw (processor, "keyboardKeys"))];
    const int octave = (int) raw (processor, "keyboardOctave");
    if (keys == shownKeys && octave == shownOctave)
        return;
    shownKeys = keys;
    shownOctave = octave;

    const int base = keys == 76 ? 28 : keys == 88 ? 21 : keys == 128 ? 0 : keys > 60 ? 24 : keys < 38 ? 48 : 36;
    // Octave index 2 leaves the base note as it is. 88 keys then span 21 to 108, and index 3 moves
    // them to 33 to 120. The limit keeps the top key at 127 or below: index 4 would ask for 45 and
    // get 40.
    const int low = juce::jlimit (0, 128 - keys, base + 12 * octave - 24);
    const int high = low + keys - 1;

    // Black keys overlap the white ones, so the white keys alone set the width: 88 keys have 52,
    // each 718 / 52 = 13.8 design pixels wide.
    int whites = 0;
    for (int note = low; note <= high; ++note)
        if (! juce::MidiMessage::isMidiNoteBlack (note))
            ++whites;

    keyboard.setAvailableRange (low, high);
    keyboard.setLowestVisibleKey (low);
    keyboard.setKeyWidth (718.0f / (float) juce::jmax (whites, 1));
    // All 128 notes leave no room to shift, as the limit above holds low at 0.
    keyboardOctave.setEnabled (keys != 128);
}
