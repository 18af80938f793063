/*
 * Edits a step sequence: each step has a cell that shows it and takes velocity drags, while one
 * row of sliders edits whichever step is selected. The model and its parameters hold the data;
 * refresh() copies what changed into the cells, which paint from those copies. Selecting a step
 * rebinds the sliders to that step's parameters and, in edit mode, puts it in captureStep, so that
 * a played key sets its pitch. Captured keys take effect through applyCaptured(), called from a
 * timer during edit mode and before the sequence is saved, exported or dragged out.
 */
#include "SequencePanel.h"

#include "../files/UserData.h"
#include "../sequence/Sequence.h"
#include "FreeName.h"
#include "Palette.h"

namespace
{
using celvane::Sequence;

const juce::Colour amber { 0xffffbc79 };
const juce::Colour ice { 0xff79dbd6 };
const juce::Colour ink { 0xff14242e };
const juce::Colour quiet { 0xffbdcde3 };
const juce::Colour rule { 0xff34505e };

const juce::String fileFailure = "File could not be opened or saved";
const juce::String dragFailure = "Could not start MIDI drag";

constexpr int editTimerHz = 40;
constexpr int dragThresholdPixels = 2;       // a smaller wobble of a click is not a velocity edit
constexpr int clipDragStartPixels = 5;
constexpr float cellCorner = 5.0f;

/** An open hand for the drag button, drawn here: on Linux, JUCE 7.0.5 makes its own dragging-hand
    cursor by decoding an embedded GIF, and that decoder reads outside its buffer. */
juce::MouseCursor openHandCursor()
{
    constexpr float cell = 16.0f; // the size a cursor shows at, drawn at twice that for dense screens
    constexpr float scale = 2.0f;
    juce::Image image (juce::Image::ARGB, (int) (cell * scale), (int) (cell * scale), true);
    {
        // The Graphics has a scope of its own so that drawing is finished before the image goes
        // into the cursor.
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        juce::Path hand;
        // Fingers differ in where they start but all end at y 9: the second starts at 1.5 and is
        // 7.5 tall. The palm, which begins at y 7, covers their lower ends.
        const float fingerTops[] = { 3.0f, 1.5f, 2.0f, 3.5f };
        for (int finger = 0; finger < 4; ++finger)
            hand.addRoundedRectangle (4.2f + 2.6f * (float) finger, fingerTops[finger], 2.0f, 9.0f - fingerTops[finger], 1.0f);
        juce::Path thumb;
        thumb.addRoundedRectangle (3.0f, 7.0f, 2.2f, 5.5f, 1.1f);
        // Turned about the middle of its lower end, so the thumb leans outwards while its base
        // stays on the palm.
        hand.addPath (thumb, juce::AffineTransform::rotation (-0.5f, 4.1f, 12.5f));
        hand.addRoundedRectangle (3.6f, 7.0f, 10.6f, 7.0f, 2.5f);
        // A dark edge all round and no seams inside: the outline is stroked wide, then filled over.
        g.setColour (juce::Colours::black);
        g.strokePath (hand, juce::PathStrokeType (2.0f));
        g.setColour (juce::Colours::white);
        g.fillPath (hand);
    }
    return { juce::ScaledImage (image, (double) scale), { 8, 8 } };
}

// name serves both as the slider's name and as the label that paint() draws above it. The step
// sliders have no fixed parameter, because select() binds them to a different step each time.
struct Control
{
    const char* name;
    const char* parameter; // the global parameter; null for the step sliders
    juce::Rectangle<int> bounds;
};

// The order matters: refresh() disables index 0 under the host clock, and the constructor gives
// index 2 its note names and index 3 its percent sign.
const std::array<Control, SequencePanel::numGlobalSliders> globalControls {{
    { "Tempo", "seqTempo", { 414, 21, 125, 25 } },
    { "Steps", "seqLength", { 544, 21, 125, 25 } },
    { "Root note", "seqRoot", { 674, 21, 125, 25 } },
    { "Swing", "seqSwing", { 804, 21, 125, 25 } },
}};

// In the order of the step fields: pitch, velocity, gate, repeats, octave.
const std::array<Control, SequencePanel::numStepSliders> stepControls {{
    { "Pitch (semitones)", nullptr, { 12, 164, 147, 28 } },
    { "Velocity", nullptr, { 166, 164, 147, 28 } },
    { "Gate", nullptr, { 320, 164, 147, 28 } },
    { "Repeats", nullptr, { 474, 164, 147, 28 } },
    { "Octave", nullptr, { 628, 164, 147, 28 } },
}};

const juce::Rectangle<int> patternBounds { 12, 21, 169, 25 };
const juce::Rectangle<int> clockBounds { 188, 21, 102, 25 };
const juce::Rectangle<int> divisionBounds { 297, 21, 108, 25 };
const juce::Rectangle<int> restBounds { 795, 164, 132, 27 };
const juce::Rectangle<int> footerBounds { 569, 205, 360, 27 };

// Sixteen cells to a row, with gaps of 2 pixels. Step index 17 is column 1 of row 1, so it sits at
// x 68, y 97.
juce::Rectangle<int> cellBounds (int step)
{
    return { 10 + 58 * (step % 16), 54 + 43 * (step / 16), 56, 41 };
}

/** A key typed as a note name ("A2", "f#3", "Bb-1"; MIDI 60 is C4, as everywhere in the window) or as
    a MIDI number; fallback when it is neither. */
double keyFromText (const juce::String& typed, double fallback)
{
    const auto text = typed.trim();
    // containsOnly() is also true for an empty string, hence the separate check; past this point
    // text has at least one character, which text[0] relies on. The number is not limited here, as
    // the slider confines it to its own range.
    if (text.containsOnly ("0123456789"))
        return text.isEmpty() ? fallback : (double) text.getIntValue();
    // Semitones above C, indexed from the letter A, which is why the list starts with 9.
    static const int naturals[] { 9, 11, 0, 2, 4, 5, 7 }; // A to G
    const auto letter = juce::CharacterFunctions::toUpperCase (text[0]);
    if (letter < 'A' || letter > 'G')
        return fallback;
    // An accidental may carry the pitch outside 0 to 11, which is intended: "Cb4" has pitch -1 and
    // comes out as 59, the B below C4.
    int pitch = naturals[letter - 'A'];
    auto rest = text.substring (1);
    if (rest.startsWithChar ('#'))
        ++pitch;
    else if (rest.startsWithChar ('b'))
        --pitch;
    if (rest.startsWithChar ('#') || rest.startsWithChar ('b'))
        rest = rest.substring (1);
    // What is left must be the octave: a letter alone falls back, a leading minus is allowed, and
    // the length limit keeps the multiplication below far from overflow.
    if (rest.isEmpty() || ! rest.trimCharactersAtStart ("-").containsOnly ("0123456789") || rest.length() > 3)
        return fallback;
    // Octave -1 starts at key 0, so "A2" gives (2 + 1) * 12 + 9 = 45 and "Bb-1" gives 10.
    return (double) ((rest.getIntValue() + 1) * 12 + pitch);
}

void styleSlider (juce::Slider& slider, const juce::String& name)
{
    slider.setName (name);
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 46, 22);
    // Otherwise turning the wheel with the pointer over a slider would change a parameter.
    slider.setScrollWheelEnabled (false);
}
} // namespace

//==============================================================================
SequencePanel::Cell::Cell() : juce::Button ({})
{
    setTooltip ("Drag up or down for velocity. Double-click for rest or note. Dots show repeated hits.");
}

void SequencePanel::Cell::mouseDown (const juce::MouseEvent& e)
{
    // Closes a gesture that is still open from an earlier press whose release did not arrive, so
    // begin and end stay paired.
    endEdit();
    dragStart = shownVelocity;
    juce::Button::mouseDown (e);
}

// A press becomes a velocity edit once it has moved more than the threshold; from then on each
// movement writes the parameter inside one change gesture, which the host can treat as a single
// move.
void SequencePanel::Cell::mouseDrag (const juce::MouseEvent& e)
{
    juce::Button::mouseDrag (e);
    if (! e.mods.isLeftButtonDown() || velocityParameter == nullptr)
        return;

    const int dy = e.getDistanceFromDragStartY();
    if (! editing)
    {
        if (std::abs (dy) <= dragThresholdPixels)
            return;
        // The step is selected before its value is read, because selecting also applies captured
        // keys and refreshes the cells.
        if (onPress)
            onPress();
        // Read from the parameter and not from shownVelocity, which is only as recent as the last
        // refresh().
        dragStart = juce::roundToInt (velocityParameter->convertFrom0to1 (velocityParameter->getValue()));
        velocityParameter->beginChangeGesture();
        editing = true;
    }

    // One velocity unit per pixel; dragging up raises it.
    const int velocity = juce::jlimit (0, 127, dragStart - dy);
    // The host expects a value from 0 to 1. A drag is measured from the press, threshold included:
    // starting at 100, the first edit upwards is at dy -3 and gives 103, while starting at 120 and
    // moving up 20 stops at 127.
    velocityParameter->setValueNotifyingHost (velocityParameter->convertTo0to1 ((float) velocity));
    // The panel's refresh() runs here and brings shownVelocity up to date, which is the number the
    // cell paints during the drag.
    if (onEdit)
        onEdit();
    repaint();
}

void SequencePanel::Cell::mouseUp (const juce::MouseEvent& e)
{
    // The gesture ends before the button's own handling can call onClick.
    endEdit();
    juce::Button::mouseUp (e);
}

void SequencePanel::Cell::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick();
}

// May be called at any time, and is, from presses, releases, hiding and destruction. The editing
// flag makes sure that a gesture is ended only if this cell began it.
void SequencePanel::Cell::endEdit()
{
    if (! editing)
        return;
    if (velocityParameter != nullptr)
        velocityParameter->endChangeGesture();
    editing = false;
    repaint();
}

void SequencePanel::Cell::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto r = getLocalBounds().toFloat().reduced (1.0f); // never below zero size
    // A step beyond the sequence length is drawn as off even if it has a velocity; its note name
    // still shows, in the quiet colour.
    const bool on = isActive && shownVelocity > 0;
    const auto accent = (isSelected || isPlaying) ? amber : ice;

    auto base = on ? juce::Colour (0xff1a3440) : juce::Colour (0xff0a151e);
    if (! isActive)
        base = juce::Colour (0xff101c25);
    if (highlighted)
        base = base.brighter (0.11f);
    const auto top = on ? accent : juce::Colour (0xff254250);
    // Louder steps get a slightly stronger tint: velocity 100 mixes in about 0.17 of the accent
    // and 127 about 0.19. The playing step uses 0.38 whatever its velocity, so it stands out from
    // both.
    const float mix = isPlaying ? 0.38f : on ? 0.1f + (float) shownVelocity * 0.00068f : 0.07f;
    g.setGradientFill (juce::ColourGradient (base.interpolatedWith (top, mix), 0.0f, r.getY(), base, 0.0f, r.getBottom(), false));
    g.fillRoundedRectangle (r, cellCorner);

    g.setColour (isSelected ? amber : isPlaying ? ice : rule);
    g.drawRoundedRectangle (r.reduced (0.6f), cellCorner, isSelected ? 1.4f : 1.0f);

    if (isPlaying)
    {
        g.setColour (amber);
        g.fillRoundedRectangle (r.getX() + 6.0f, r.getY() + 1.0f, r.getWidth() - 12.0f, 3.0f, 1.5f);
    }

    g.setFont (celvane::look::type (13.0f, false));
    // Indexes 0, 4, 8 and so on are amber, which marks the steps numbered 1, 5, 9 as group starts.
    g.setColour (! isActive ? juce::Colour (0xff708490) : stepIndex % 4 == 0 ? amber : quiet);
    g.drawText (juce::String (stepIndex + 1), 6, 2, 22, 14, juce::Justification::centredLeft, false);

    if (on && shownRepeats >= 2)
    {
        g.setColour (ice);
        for (int i = 0; i < shownRepeats; ++i)
            g.fillEllipse (r.getRight() - 8.0f - 4.5f * (float) i, 8.0f, 2.7f, 2.7f);
    }

    // A rest shows a dash, but during a drag the velocity number takes over, so that dragging down
    // to 0 reads "0".
    juce::String main = "-";
    if (editing)
        main = juce::String (shownVelocity);
    else if (shownVelocity > 0)
        main = juce::MidiMessage::getMidiNoteName (shownNote, true, true, 4);
    g.setFont (celvane::look::type (16.0f, true));
    g.setColour (editing ? amber : on ? juce::Colours::ivory : quiet);
    g.drawText (main, 3, 12, getWidth() - 6, 20, juce::Justification::centred, false);

    if (on)
    {
        const float trackWidth = r.getWidth() - 10.0f;
        g.setColour (juce::Colour (0xff41525f));
        g.fillRoundedRectangle (6.0f, r.getBottom() - 6.0f, trackWidth, 2.5f, 1.0f);
        g.setColour (accent);
        // The bar's length is proportional to velocity: in a cell 56 wide the track is 44, and
        // velocity 64 fills about 22 of it.
        g.fillRoundedRectangle (6.0f, r.getBottom() - 6.0f, (float) shownVelocity * trackWidth / 127.0f, 2.5f, 1.0f);
    }
}

//==============================================================================
SequencePanel::DragButton::DragButton() : juce::TextButton ("Drag MIDI")
{
    setTooltip ("Drag the current trigger pattern onto a MIDI track.");
}

void SequencePanel::DragButton::mouseEnter (const juce::MouseEvent& e)
{
    // Made when first needed, so a window that is never hovered draws no cursor image.
    if (! handCursor)
    {
        setMouseCursor (openHandCursor());
        handCursor = true;
    }
    juce::TextButton::mouseEnter (e);
}

void SequencePanel::DragButton::mouseDown (const juce::MouseEvent& e)
{
    started = false;
    juce::TextButton::mouseDown (e);
}

void SequencePanel::DragButton::mouseDrag (const juce::MouseEvent& e)
{
    juce::TextButton::mouseDrag (e);
    // Drag events keep coming while the mouse moves; started lets just the first one past the
    // threshold launch the clip, until the next press resets it.
    if (! started && e.mods.isLeftButtonDown() && e.getDistanceFromDragStart() >= clipDragStartPixels)
    {
        started = true;
        if (onDragStart)
            onDragStart();
    }
}

//==============================================================================
SequencePanel::SequencePanel (celvane::Sequence& model)
    : sequence (model),
      // Under the instrument's user folder, which tests and tools replace with a temporary one.
      patternFolder (celvane::userData::root().getChildFile ("Patterns")),
      clipFolder (celvane::userData::root().getChildFile ("MIDI Clips"))
{
    setName ("Steps");
    auto& parameters = sequence.parameterState();
    // These point at the live values the parameter state owns, so refresh() can read them without
    // looking up the ids each time.
    clockValue = parameters.getRawParameterValue ("seqClock");
    lengthValue = parameters.getRawParameterValue ("seqLength");
    rootValue = parameters.getRawParameterValue ("seqRoot");

    patternBox.setName ("Pattern library");
    const auto& bank = celvane::patterns();
    // Ids are the bank index plus 1, since 0 means "no selection" in a ComboBox. onChange and
    // refresh() convert between the two.
    for (size_t i = 0; i < bank.size(); ++i)
        patternBox.addItem (bank[i].name, (int) i + 1);
    clockBox.setName ("Sequence clock");
    clockBox.addItemList ({ "Off", "Internal", "Host" }, 1);
    divisionBox.setName ("Step division");
    divisionBox.addItemList (Sequence::divisions(), 1);
    for (auto* box : std::initializer_list<juce::ComboBox*> { &patternBox, &clockBox, &divisionBox })
        addAndMakeVisible (*box);
    // The boxes need their items before this point: an attachment selects the current value as
    // soon as it is made, and it maps parameter choices to items by position, so the item order
    // has to match the parameter's.
    clockAttachment = std::make_unique<ComboBoxAttachment> (parameters, "seqClock", clockBox);
    divisionAttachment = std::make_unique<ComboBoxAttachment> (parameters, "seqDivision", divisionBox);
    clockBox.learnsFor ("seqClock");
    divisionBox.learnsFor ("seqDivision");

    for (size_t i = 0; i < globalSliders.size(); ++i)
    {
        styleSlider (globalSliders[i], globalControls[i].name);
        addAndMakeVisible (globalSliders[i]);
        globalAttachments[i] = std::make_unique<SliderAttachment> (parameters, globalControls[i].parameter, globalSliders[i]);
        globalSliders[i].learnsFor (globalControls[i].parameter);
    }
    globalSliders[3].setTextValueSuffix ("%");
    // The root reads as a note, as the step pitches and the keyboard do; a typed number still works.
    auto& root = globalSliders[2];
    // Set after the attachment was made, because a SliderAttachment installs its own text
    // functions and would overwrite these. updateText() then redraws the text the box already
    // holds.
    root.textFromValueFunction = [] (double key) { return juce::MidiMessage::getMidiNoteName (juce::roundToInt (key), true, true, 4); };
    root.valueFromTextFunction = [&root] (const juce::String& text) { return keyFromText (text, root.getValue()); };
    root.updateText();

    for (size_t i = 0; i < stepSliders.size(); ++i)
    {
        styleSlider (stepSliders[i], stepControls[i].name);
        addAndMakeVisible (stepSliders[i]);
    }
    stepSliders[Sequence::gateField].setTextValueSuffix ("%");

    for (int k = 0; k < numSteps; ++k)
    {
        auto& cell = cells[(size_t) k];
        cell.stepIndex = k;
        cell.setName ("Step " + juce::String (k + 1));
        cell.velocityParameter = parameters.getParameter (Sequence::id (k, Sequence::velocityField));
        cell.onClick = [this, k] { select (k); };
        cell.onPress = [this, k] { select (k); };
        cell.onEdit = [this] { refresh(); };
        // The order counts, since toggleRest() acts on the selected step.
        cell.onDoubleClick = [this, k]
        {
            select (k);
            toggleRest();
        };
        addAndMakeVisible (cell);
    }

    openButton.setButtonText ("Open");
    saveButton.setButtonText ("Save");
    restButton.setButtonText ("Rest");
    playButton.setButtonText ("Play pattern");
    playButton.setName ("Pattern transport");
    midiButton.setButtonText ("MIDI...");
    midiButton.setTooltip ("Export the pattern trigger notes as a MIDI clip.");
    editButton.setButtonText ("Edit mode: Off");
    editButton.setName ("Edit mode");
    editButton.setTooltip ("Play a key to set the pitch of the selected step.");
    // The button flips its state before onClick runs, so the handler below passes on the new
    // state.
    editButton.setClickingTogglesState (true);
    for (juce::Button* button : std::initializer_list<juce::Button*> { &openButton, &saveButton, &midiButton, &dragButton,
                                                                       &playButton, &editButton, &restButton })
        addAndMakeVisible (*button);

    patternBox.onChange = [this]
    {
        // Id 0 is the "Custom" entry, which stands for no pattern in the bank, so there is nothing
        // to load.
        if (const int id = patternBox.getSelectedId(); id > 0)
        {
            sequence.load (id - 1);
            status.clear();
            refresh();
            repaint();
        }
    };
    restButton.onClick = [this] { toggleRest(); };
    playButton.onClick = [this]
    {
        // A toggle between stopped and running. Stopping works from either clock, but starting
        // always picks the internal one, so a previous Host setting is not restored.
        sequence.set ("seqClock", truncated (clockValue) != Sequence::off ? (float) Sequence::off : (float) Sequence::internal);
        refresh();
    };
    editButton.onClick = [this] { setEditMode (editButton.getToggleState()); };
    openButton.onClick = [this] { browse (false, false); };
    saveButton.onClick = [this] { browse (true, false); };
    midiButton.onClick = [this] { browse (true, true); };
    dragButton.onDragStart = [this] { dragClip(); };

    // Also binds the step sliders for the first time; until then they have no parameter.
    select (0);
    refresh();
}

SequencePanel::~SequencePanel()
{
    // The timer stops first, then open gestures are closed while the parameters are still
    // reachable. Setting captureStep to -1 ends capturing before the last captured key is applied.
    stopTimer();
    for (auto& cell : cells)
        cell.endEdit();
    sequence.captureStep.exchange (-1);
    sequence.applyCaptured();
}

void SequencePanel::setFolders (const juce::File& patterns, const juce::File& clips)
{
    patternFolder = patterns;
    clipFolder = clips;
}

void SequencePanel::select (int step)
{
    selectedStep = juce::jlimit (0, numSteps - 1, step);
    // Retargets capturing before applying what has come in; -1 means that no step is waiting for a
    // key.
    sequence.captureStep.exchange (isEditMode() ? selectedStep : -1);
    sequence.applyCaptured();

    auto& parameters = sequence.parameterState();
    for (int field = 0; field < numStepSliders; ++field)
    {
        // The old attachment must let go of the slider before the new one takes it.
        stepAttachments[(size_t) field].reset();
        // Assignment alone would build the new attachment while the old one was still listening.
        // Moving the slider to the new step's value would then write that value into the
        // previously selected step.
        stepAttachments[(size_t) field] = std::make_unique<SliderAttachment> (
            parameters, Sequence::id (selectedStep, field), stepSliders[(size_t) field]);
        stepSliders[(size_t) field].learnsFor (Sequence::id (selectedStep, field));
    }
    refresh();
    repaint();
}

// Pulls everything shown from the model and sends no notifications, so it can run from a parameter
// edit or the timer without setting off the handlers it would otherwise trigger.
void SequencePanel::refresh()
{
    if (const int match = sequence.match(); match >= 0)
    {
        patternBox.setSelectedId (match + 1, juce::dontSendNotification);
    }
    else if (patternBox.getSelectedId() != 0 || patternBox.getText() != "Custom")
    {
        // Clearing the selection also empties the text, so "Custom" has to be written afterwards.
        // The condition above skips both when the box already shows it.
        patternBox.setSelectedId (0, juce::dontSendNotification);
        patternBox.setText ("Custom", juce::dontSendNotification);
    }

    const int clock = truncated (clockValue);
    playButton.setButtonText (clock != Sequence::off ? "Stop pattern" : "Play pattern");
    playButton.setToggleState (clock != Sequence::off, juce::dontSendNotification);
    // Under the host clock the tempo is not this panel's to set.
    globalSliders[0].setEnabled (clock != Sequence::host);

    const int root = truncated (rootValue);
    const int length = truncated (lengthValue);
    const int playing = sequence.playingStep.load();
    for (auto& cell : cells)
    {
        const auto step = sequence.getStep (cell.stepIndex);
        // The same sum for each cell: pitch 7 with root 48 and octave 1 gives 67. The limit keeps
        // extreme combinations within the MIDI note range.
        const int note = juce::jlimit (0, 127, step.pitch + root + 12 * step.octave);
        const bool selected = cell.stepIndex == selectedStep;
        const bool isPlaying = cell.stepIndex == playing;
        const bool active = cell.stepIndex < length;
        // Cells repaint only when something they show has changed, which matters because edit mode
        // runs this 40 times a second. A new field in Cell that affects its look has to be added
        // to this comparison too.
        if (step.velocity != cell.shownVelocity || note != cell.shownNote || step.repeats != cell.shownRepeats
            || selected != cell.isSelected || isPlaying != cell.isPlaying || active != cell.isActive)
        {
            cell.shownVelocity = step.velocity;
            cell.shownNote = note;
            cell.shownRepeats = step.repeats;
            cell.isSelected = selected;
            cell.isPlaying = isPlaying;
            cell.isActive = active;
            cell.repaint();
        }
    }

    restButton.setButtonText (sequence.getStep (selectedStep).velocity != 0 ? "Rest" : "Enable");
}

void SequencePanel::toggleRest()
{
    sequence.applyCaptured();
    const int velocity = sequence.getStep (selectedStep).velocity;
    // A rest is simply velocity 0, so the earlier velocity is lost: enabling the step again gives
    // it the fixed restVelocityRestored.
    sequence.set (Sequence::id (selectedStep, Sequence::velocityField), velocity > 0 ? 0.0f : (float) restVelocityRestored);
    refresh();
}

void SequencePanel::setEditMode (bool on)
{
    sequence.captureStep.exchange (on ? selectedStep : -1);
    sequence.applyCaptured();
    // Set without notification because this method is also called from code, for example on
    // hiding; a notification would call it again through onClick.
    editButton.setToggleState (on, juce::dontSendNotification);
    editButton.setButtonText (on ? "Edit mode: On" : "Edit mode: Off");
    if (on)
        startTimerHz (editTimerHz);
    else
        stopTimer();
    status.clear();
    repaint();
}

void SequencePanel::timerCallback()
{
    sequence.applyCaptured();
    refresh();
}

void SequencePanel::visibilityChanged()
{
    if (isShowing())
        return;
    // A hidden cell may not get its mouse release, so open gestures end here, and edit mode goes
    // off so that keys played later do not change a step nobody sees.
    for (auto& cell : cells)
        cell.endEdit();
    if (isEditMode())
        setEditMode (false);
}

juce::File SequencePanel::proposedFile (bool midi) const
{
    return celvane::look::freeFile (patternFolder, "Celvane pattern", midi ? ".mid" : ".clvseq");
}

void SequencePanel::browse (bool save, bool midi)
{
    // The chooser starts in this folder, so it has to exist first.
    patternFolder.createDirectory();
    const juce::String title = midi ? "Export MIDI pattern" : save ? "Save sequence" : "Open sequence";
    const auto start = save ? proposedFile (midi) : patternFolder;
    // Kept in a member because launchAsync() returns at once, and the chooser must stay alive
    // until its callback has run.
    chooser = std::make_unique<juce::FileChooser> (title, start, midi ? "*.mid" : "*.clvseq", true);

    using Flags = juce::FileBrowserComponent::FileChooserFlags;
    const int chooserFlags = save ? (Flags::saveMode | Flags::canSelectFiles | Flags::warnAboutOverwriting)
                           : (Flags::openMode | Flags::canSelectFiles);

    // The panel may be deleted while the dialog is open; the pointer then turns null and the
    // callback does nothing. A cancelled dialog yields an empty File and is dropped the same way.
    juce::Component::SafePointer<SequencePanel> safeThis (this);
    chooser->launchAsync (chooserFlags, [safeThis, save, midi] (const juce::FileChooser& finished)
    {
        const auto file = finished.getResult();
        if (safeThis == nullptr || file == juce::File())
            return;
        safeThis->fileChosen (save, midi, file);
    });
}

void SequencePanel::fileChosen (bool save, bool midi, const juce::File& chosen)
{
    // Saving forces the extension, so "riff" becomes "riff.clvseq", or "riff.mid" for an export.
    // Opening uses the file as chosen.
    const auto file = save ? chosen.withFileExtension (midi ? "mid" : "clvseq") : chosen;
    // Brings in a key played since the last timer tick, so that the file includes it.
    sequence.applyCaptured();
    const bool done = midi ? sequence.exportMidi (file) : save ? sequence.write (file) : sequence.read (file);
    status = done ? file.getFileName() : fileFailure;
    refresh();
    repaint();
}

void SequencePanel::dragClip()
{
    sequence.applyCaptured();
    // An external drag hands over file paths, so the clip must exist on disk before the drag
    // begins. An empty File means there is none, and the drag is not attempted.
    const auto clip = sequence.makeDragClip (clipFolder);
    const bool started = clip != juce::File()
                         && juce::DragAndDropContainer::performExternalDragDropOfFiles ({ clip.getFullPathName() }, false, &dragButton);
    if (! started)
    {
        status = dragFailure;
        repaint();
    }
}

void SequencePanel::parentHierarchyChanged()
{
    // Children made before the panel joined its window cached the default look (slider text boxes
    // take their colours and font when created); let them take the window's look now.
    sendLookAndFeelChange();
}

void SequencePanel::resized()
{
    patternBox.setBounds (patternBounds);
    clockBox.setBounds (clockBounds);
    divisionBox.setBounds (divisionBounds);
    for (size_t i = 0; i < globalSliders.size(); ++i)
        globalSliders[i].setBounds (globalControls[i].bounds);
    for (int k = 0; k < numSteps; ++k)
        cells[(size_t) k].setBounds (cellBounds (k));
    for (size_t i = 0; i < stepSliders.size(); ++i)
        stepSliders[i].setBounds (stepControls[i].bounds);
    restButton.setBounds (restBounds);
    openButton.setBounds (12, 204, 61, 28);
    saveButton.setBounds (78, 204, 61, 28);
    midiButton.setBounds (144, 204, 71, 28);
    dragButton.setBounds (220, 204, 93, 28);
    playButton.setBounds (320, 204, 107, 28);
    editButton.setBounds (434, 204, 120, 28);
}

void SequencePanel::paint (juce::Graphics& g)
{
    g.setColour (ink);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 7.0f);

    g.setFont (celvane::look::type (14.0f, false));
    g.setColour (quiet);
    const auto label = [&g] (const juce::String& text, juce::Rectangle<int> control)
    {
        // Labels sit 19 pixels above their control, so each control needs that much free space
        // over it. The step sliders at y 164 put theirs at 145, just below a second row of cells,
        // which ends at 138.
        g.drawText (text, control.getX(), control.getY() - 19, control.getWidth(), 18, juce::Justification::centredLeft, true);
    };
    label ("Pattern bank", patternBounds);
    label ("Clock", clockBounds);
    label ("Division", divisionBounds);
    for (const auto& control : globalControls)
        label (control.name, control.bounds);
    for (const auto& control : stepControls)
        label (control.name, control.bounds);
    label ("Step " + juce::String (selectedStep + 1), restBounds);

    // The status, a file name or a failure, takes precedence over the hint and stays until a
    // pattern is picked or edit mode is switched.
    juce::String footer = status;
    if (footer.isEmpty())
        footer = isEditMode() ? "Play a key for step " + juce::String (selectedStep + 1)
                              : "Drag vertically for velocity. Double-click for rest or note.";
    g.setColour (ice);
    g.drawText (footer, footerBounds, juce::Justification::centredLeft, true);
}
