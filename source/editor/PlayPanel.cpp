// The play settings panel: two columns of labelled controls and the MIDI rows below, every one titled and
// explained for screen readers and tooltips. Changes go to the processor as single history steps.
#include "PlayPanel.h"

#include "Palette.h"

#include "../processor/CelvaneProcessor.h"

namespace
{
using Play = celvane::PlaySettings;
using celvane::look::caption;
using celvane::look::type;

constexpr int refreshHz = 10; // quick enough to follow an undo or a restored session
constexpr int labelWidth = 150, controlWidth = 150, rowHeight = 30;
constexpr int leftColumn = 24, rightColumn = 330;
constexpr int firstRow = 58, rowStep = 44;
constexpr int midiHeading = 238, midiRow = 270;

// Packs the three MIDI settings into one number, so that refresh can spot a change with one
// comparison. The third MPE choice (2) with ranges 48 and 2 gives 20000 + 4800 + 2 = 24802.
// Different settings give different numbers only while both bend ranges stay below 100.
int midiSignature (const celvane::ExpressionSettings& s)
{
    return (int) s.mpe * 10000 + s.memberBendRange * 100 + s.bendRange;
}
} // namespace

// Builds the controls and loads the current settings, but starts no timer; open does that. The
// processor and the history are kept by reference and must outlive the panel.
PlayPanel::PlayPanel (CelvaneProcessor& owner, EditHistory& edits) : processor (owner), history (edits)
{
    setTitle ("Play settings");
    setDescription ("How notes are played: voice mode, glide, voices, velocity, master tune and MPE");
    setWantsKeyboardFocus (true);
    // Tab moves among the panel's own controls while it is open.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    // In every menu here the items must stand in the order of the matching enum's values, because
    // refresh and push convert between item index and enum by a plain cast.
    prepare (voiceMode, "Voice mode",
             "Poly: a voice per key. Mono: one voice, each new key restarts its envelopes. Legato: one voice "
             "that moves to a key pressed while another is held, without restarting. The last key pressed "
             "sounds; letting it go returns to the most recent key still held. In Mono and Legato a chord "
             "from the Chords page or the pads plays its top tone.",
             { "Poly", "Mono", "Legato" });
    prepare (voices, "Voices", "How many notes sound at once, 1 to 24; a note past them takes the oldest note's voice.");
    voices.setRange (Play::fewestVoices, Play::mostVoices, 1.0);
    prepare (glide, "Glide time",
             "The time a note takes to glide from the pitch of the key before it, the same for any distance "
             "(0 to 5 s; 0 is off). In Poly every new note glides from the last key played.");
    glide.setRange (0.0, Play::longestGlideSeconds, 0.001);
    // Puts 0.5 s at the middle of the track, giving short glides more room. The skew is worked out
    // from the range, so the range has to be set first.
    glide.setSkewFactorFromMidPoint (0.5);
    // 0 shows as "Off", 0.25 as "250 ms" and 1.5 as "1.50 s".
    glide.textFromValueFunction = [] (double s) { return s <= 0.0 ? juce::String ("Off") : s < 1.0 ? juce::String (juce::roundToInt (s * 1000.0)) + " ms" : juce::String (s, 2) + " s"; };
    // The inverse of the text above: "250 ms" gives 0.25, while a number without "ms" is read as
    // seconds. "Off" has no digits, so it gives 0.
    glide.valueFromTextFunction = [] (const juce::String& text)
    {
        const double x = text.retainCharacters ("0123456789.").getDoubleValue();
        return text.containsIgnoreCase ("ms") ? x / 1000.0 : x;
    };
    prepare (glideMode, "Glide", "Always: every new note glides. Legato: only a key pressed while another is held.",
             { "Always", "Legato only" });
    prepare (velocityCurve, "Velocity curve",
             "How key velocity sets the level: Soft lifts gentle playing, Linear follows it, Hard needs a firm "
             "touch, Fixed plays every note at the fixed velocity.",
             { "Soft", "Linear", "Hard", "Fixed" });
    prepare (fixedVelocity, "Fixed velocity", "The velocity of every note under the Fixed curve, 1 to 127.");
    fixedVelocity.setRange (Play::lowestVelocity, Play::highestVelocity, 1.0);
    prepare (a4, "A4 (master tune)",
             "The pitch of A4, 415 to 466 Hz (440 is standard). Every tuning moves with it, a loaded scale too.");
    a4.setRange (Play::lowestA4Hz, Play::highestA4Hz, 0.1);
    a4.setTextValueSuffix (" Hz");
    prepare (mpe, "MPE",
             "Expressive (MPE) playing, a channel per note: Follow turns it on when the controller announces "
             "its zones, On assumes the whole lower zone, Off treats every channel alike.",
             { "Off", "On", "Follow the controller" });
    prepare (memberBend, "Note bend range", "The pitch-bend range of each note's own channel in MPE, in semitones.");
    memberBend.setRange (0.0, celvane::ExpressionSettings::largestBendRange, 1.0);
    memberBend.setTextValueSuffix (" st");
    prepare (bend, "Bend range", "The pitch-bend range of every other channel (and of MPE's zone channel), in semitones.");
    bend.setRange (0.0, celvane::ExpressionSettings::largestBendRange, 1.0);
    bend.setTextValueSuffix (" st");

    closeButton.setButtonText ("Close");
    closeButton.setTitle ("Close play settings");
    closeButton.setTooltip ("Closes the panel (Escape)");
    closeButton.onClick = [this] { close(); };
    addAndMakeVisible (closeButton);

    controllersButton.setButtonText ("MIDI controllers...");
    controllersButton.setTitle ("MIDI controllers");
    controllersButton.setTooltip ("Every control a MIDI controller is learned to, with Forget for each and Forget all");
    controllersButton.onClick = [this]
    {
        if (onShowControllers)
            onShowControllers();
    };
    addAndMakeVisible (controllersButton);
    refresh();
    for (auto* slider : { &voices, &glide, &fixedVelocity, &a4, &memberBend, &bend })
        slider->updateText(); // in their own units, set after the sliders were made
}

PlayPanel::~PlayPanel()
{
    // Stops the timer first, then ends a history step that an unfinished drag may have left open,
    // while the history is still there.
    stopTimer();
    dragStep.reset();
}

// Gives a slider its label, help text and callbacks. Between drag start and drag end dragStep
// holds one open history step; push sees it and opens none of its own, so a whole drag undoes at
// once.
void PlayPanel::prepare (juce::Slider& slider, const juce::String& title, const juce::String& tip)
{
    auto* label = labels.add (new juce::Label ({}, title));
    label->setFont (type (15.0f, false));
    label->setColour (juce::Label::textColourId, celvane::look::ivory);
    // An attached label follows its control and sits to its left, which is why resized places only
    // the controls.
    label->attachToComponent (&slider, true);
    addAndMakeVisible (label);
    slider.setTitle (title);
    slider.setTooltip (tip);
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 64, 24);
    slider.onDragStart = [this] { dragStep = std::make_unique<EditHistory::Edit> (history); };
    slider.onDragEnd = [this] { dragStep.reset(); };
    slider.onValueChange = [this] { push(); };
    addAndMakeVisible (slider);
}

// As for sliders, but a menu has no drag: each choice reaches push as a step of its own.
void PlayPanel::prepare (juce::ComboBox& menu, const juce::String& title, const juce::String& tip, const juce::StringArray& items)
{
    auto* label = labels.add (new juce::Label ({}, title));
    label->setFont (type (15.0f, false));
    label->setColour (juce::Label::textColourId, celvane::look::ivory);
    label->attachToComponent (&menu, true);
    addAndMakeVisible (label);
    menu.setTitle (title);
    menu.setTooltip (tip);
    // Item ids start at 1 because JUCE keeps 0 for "nothing selected"; the rest of the panel works
    // with indexes, which start at 0.
    menu.addItemList (items, 1);
    menu.onChange = [this] { push(); };
    addAndMakeVisible (menu);
}

// Shows or hides the panel without calling onClose; close does both. The timer runs only while the
// panel is open.
void PlayPanel::open (bool show)
{
    setVisible (show);
    if (show)
    {
        // Brings the controls up to date at once instead of waiting for the first timer tick.
        refresh();
        startTimerHz (refreshHz);
        toFront (false);
        // Keyboard focus can only be taken by a component that is on screen, and a visible panel
        // may still have a hidden parent.
        if (isShowing())
            voiceMode.grabKeyboardFocus();
    }
    else
    {
        stopTimer();
        // Hiding the panel in mid-drag may mean that no drag end arrives, so the open step is
        // ended here.
        dragStep.reset();
    }
}

// Hides the panel before reporting, so onClose finds it already closed and its focus can be moved
// elsewhere.
void PlayPanel::close()
{
    open (false);
    if (onClose)
        onClose();
}

// Copies the processor's settings into the controls, and returns early when neither the play
// revision nor the MIDI signature has moved since the last copy.
void PlayPanel::refresh()
{
    // Read before the settings, so a change that lands in between shows up as a new revision on
    // the next call.
    const int revision = processor.playRevision.load();
    const auto midi = processor.controllers.settings();
    const auto signature = (unsigned) midiSignature (midi);
    if (revision == shownRevision && signature == shownMidi)
        return;
    shownRevision = revision;
    shownMidi = signature;

    // While this is set push does nothing, so loading values into the controls cannot write them
    // back or add a history step. The old value returns when the method ends.
    const juce::ScopedValueSetter<bool> quiet (updating, true);
    const auto s = processor.playSettings();
    voiceMode.setSelectedItemIndex ((int) s.voiceMode, juce::dontSendNotification);
    voices.setValue (s.voices, juce::dontSendNotification);
    glide.setValue (s.glideSeconds, juce::dontSendNotification);
    glideMode.setSelectedItemIndex ((int) s.glideMode, juce::dontSendNotification);
    velocityCurve.setSelectedItemIndex ((int) s.velocityCurve, juce::dontSendNotification);
    fixedVelocity.setValue (s.fixedVelocity, juce::dontSendNotification);
    fixedVelocity.setEnabled (s.velocityCurve == Play::VelocityCurve::fixed);
    a4.setValue (s.a4Hz, juce::dontSendNotification);
    mpe.setSelectedItemIndex ((int) midi.mpe, juce::dontSendNotification);
    memberBend.setValue (midi.memberBendRange, juce::dontSendNotification);
    bend.setValue (midi.bendRange, juce::dontSendNotification);
}

// Called for a change in any of the controls. It gathers the whole panel rather than the one
// control that changed: the play settings are always sent together, the MIDI settings only where
// they differ.
void PlayPanel::push()
{
    if (updating)
        return;
    // A drag is one step from its start to its end; any other change (a click, a key, the wheel, a menu) is one.
    std::unique_ptr<EditHistory::Edit> step;
    // This step lives until the method returns, so the play and MIDI writes below fall into the
    // same history step.
    if (dragStep == nullptr)
        step = std::make_unique<EditHistory::Edit> (history);

    Play s;
    // A menu with nothing selected has index -1; the lower limit of 0 turns that into the first
    // choice instead of an invalid enum value.
    s.voiceMode = (Play::VoiceMode) juce::jmax (0, voiceMode.getSelectedItemIndex());
    s.voices = juce::roundToInt (voices.getValue());
    s.glideSeconds = (float) glide.getValue();
    s.glideMode = (Play::GlideMode) juce::jmax (0, glideMode.getSelectedItemIndex());
    s.velocityCurve = (Play::VelocityCurve) juce::jmax (0, velocityCurve.getSelectedItemIndex());
    s.fixedVelocity = juce::roundToInt (fixedVelocity.getValue());
    s.a4Hz = (float) a4.getValue();
    processor.setPlay (s);
    // Repeated from refresh so that the slider follows the chosen curve at once.
    fixedVelocity.setEnabled (s.velocityCurve == Play::VelocityCurve::fixed);

    const auto midi = processor.controllers.settings();
    const auto mode = (celvane::ExpressionSettings::Mpe) juce::jmax (0, mpe.getSelectedItemIndex());
    if (mode != midi.mpe)
        processor.controllers.setMpe (mode);
    // The two ranges are set by one call, so a change in either sends both.
    const int member = juce::roundToInt (memberBend.getValue()), other = juce::roundToInt (bend.getValue());
    if (member != midi.memberBendRange || other != midi.bendRange)
        processor.controllers.setBendRanges (member, other);
}

bool PlayPanel::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        close();
        return true;
    }
    // Other keys are left unhandled, so JUCE can pass them on to the parent.
    return false;
}

void PlayPanel::paint (juce::Graphics& g)
{
    // Half a pixel in on each side, so the one-pixel outline falls inside the bounds and is not
    // cut off.
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (celvane::look::panel);
    g.fillRoundedRectangle (area, 10.0f);
    g.setColour (celvane::look::line);
    g.drawRoundedRectangle (area, 10.0f, 1.0f);

    caption (g, "PLAY SETTINGS", (float) leftColumn, 18.0f, celvane::look::copper);
    caption (g, "MIDI", (float) leftColumn, (float) midiHeading, celvane::look::aqua);
    g.setColour (celvane::look::line);
    // Separates the play rows from the MIDI rows: the fourth play row ends at 220, this rule lies
    // at 230 and the MIDI heading starts at 238.
    g.drawHorizontalLine (midiHeading - 8, (float) leftColumn, (float) getWidth() - leftColumn);

    g.setColour (celvane::look::muted);
    g.setFont (type (13.5f, false));
    g.drawFittedText ("In Mono and Legato the last key pressed sounds, and a chord plays its top tone. These settings "
                      "belong to the session: loading a sound keeps them.",
                      { leftColumn, getHeight() - 56, getWidth() - 2 * leftColumn, 40 }, juce::Justification::topLeft, 2);
}

// Each control starts 150 to the right of its column, leaving that space for its label. Left
// controls span 174 to 324 and right ones 480 to 630, so the panel must be wider than 630. The
// last MIDI row ends at 344 and the note in paint starts 56 above the bottom, so a height under
// 400 would make them overlap.
void PlayPanel::resized()
{
    auto place = [] (juce::Component& c, int column, int y, int width = controlWidth)
    { c.setBounds (column + labelWidth, y, width, rowHeight); };
    place (voiceMode, leftColumn, firstRow);
    place (voices, leftColumn, firstRow + rowStep);
    place (glide, leftColumn, firstRow + 2 * rowStep);
    place (glideMode, leftColumn, firstRow + 3 * rowStep);
    place (velocityCurve, rightColumn, firstRow);
    place (fixedVelocity, rightColumn, firstRow + rowStep);
    place (a4, rightColumn, firstRow + 2 * rowStep);
    place (mpe, leftColumn, midiRow, controlWidth);
    place (memberBend, rightColumn, midiRow);
    place (bend, rightColumn, midiRow + rowStep);
    place (controllersButton, leftColumn, midiRow + rowStep);
    closeButton.setBounds (getWidth() - 24 - 72, 12, 72, 28);
}

//==============================================================================
PlayPanel::Badge::Badge (CelvaneProcessor& owner) : processor (owner)
{
    setTitle ("MPE on");
    setTooltip ("Expressive (MPE) playing is on: each note's own channel bends, presses and slides it");
    startTimerHz (refreshHz);
    timerCallback();
}

void PlayPanel::Badge::timerCallback()
{
    // The setting On is enough by itself; under the other settings the badge shows only while the
    // controllers object reports expressive playing.
    const bool on = processor.controllers.expressive() || processor.controllers.settings().mpe == celvane::ExpressionSettings::Mpe::on;
    if (on != isVisible())
        setVisible (on);
}

void PlayPanel::Badge::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (celvane::look::aqua);
    g.drawRoundedRectangle (area, 3.0f, 1.0f);
    g.setFont (type (11.0f, true));
    g.drawText ("MPE", getLocalBounds(), juce::Justification::centred, false);
}
