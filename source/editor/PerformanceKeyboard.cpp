/*
 * Draws a piano keyboard whose keys show the scale, the tonic, the sounding notes and the keys a
 * tuning leaves silent. refresh copies that state from the processor into members, works out the
 * pitch class each key plays, and asks for a repaint when something changed. The drawing methods
 * take their marks from those copies, so a new scale or tuning shows only after the next refresh.
 * Each key is painted in layers: body, then scale strip and dot, then the veil if the key is
 * silent.
 */
#include "PerformanceKeyboard.h"

#include "../processor/CelvaneProcessor.h"
#include "../theory/Theory.h"
#include "Palette.h"

#include <cmath>

namespace
{
// The stops of a white key's gradient from top to bottom, placed at 0, 0.28, 0.89 and 1 of its
// height.
const juce::Colour whiteKeyTop { 0xff949cad }, whiteKeyUpper { 0xffe6ebf3 }, whiteKeyLower { 0xfff9f8f6 },
    whiteKeyBottom { 0xffdadfe9 };
const juce::Colour whiteKeyLine { 0xff30384a }; // left edge and note name
const juce::Colour blackKeyShadow { 0x4304070e }, blackKeyBody { 0xff070b12 }, blackCapTop { 0xff121927 },
    blackCapRest { 0xff3d485c }, blackKeyHighlight { 0x709aa6c0 };

constexpr float blackKeyCorner = 1.8f;
constexpr float capCorner = 1.4f;
constexpr float nameMinimumKeyWidth = 15.0f; // narrower C keys have no room for their name

// A key the tuning leaves silent turns the slate of the window's rules, white and black keys alike,
// so it stands apart from both while its marks still show through.
void veil (juce::Graphics& g, juce::Rectangle<float> key)
{
    g.setColour (celvane::look::line.withAlpha (0.72f));
    g.fillRect (key);
}
} // namespace

// The base class works on the processor's own key state and this class keeps a reference to the
// processor, so the processor must outlive the keyboard.
PerformanceKeyboard::PerformanceKeyboard (CelvaneProcessor& owner)
    : juce::MidiKeyboardComponent (owner.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard),
      processor (owner)
{
    // Standard tuning until refresh reads the session's: key 60 gets class 0 (C), key 69 gets
    // class 9 (A).
    for (int key = 0; key < (int) playedClass.size(); ++key)
        playedClass[(size_t) key] = (std::int8_t) (key % 12);
}

void PerformanceKeyboard::refresh()
{
    auto& parameters = processor.parameters;
    const int newTonic = (int) parameters.getRawParameterValue ("tonic")->load();
    const int newScale = (int) parameters.getRawParameterValue ("scale")->load();
    theory::KeySet newSounding;
    // The two words are loaded separately, so a set may briefly mix two moments; a later refresh
    // picks up the settled state.
    newSounding.words[0] = processor.soundingKeys[0].load (std::memory_order_relaxed);
    newSounding.words[1] = processor.soundingKeys[1].load (std::memory_order_relaxed);
    theory::KeySet newSilent;
    newSilent.words[0] = processor.silentKeys[0].load (std::memory_order_relaxed);
    newSilent.words[1] = processor.silentKeys[1].load (std::memory_order_relaxed);

    // Loaded before the tuning is fetched, so a revision that changes after this point still
    // differs from tuningSeen on the next call and is not missed.
    const int revision = processor.tuningRevision.load();
    const bool retuned = revision != tuningSeen;
    if (retuned)
    {
        // The marks follow what each key plays: in 19-tone equal, key 63 plays about a D, not a D#.
        tuningSeen = revision;
        tuning::Table table;
        juce::String reason;
        const auto session = processor.tuning();
        // With the default tuning, or when the table cannot be built, tuned is false and every key
        // keeps the class of its own number.
        const bool tuned = ! session.isDefault() && session.build (table, reason);
        for (int key = 0; key < (int) playedClass.size(); ++key)
        {
            const float hz = table.hz[(size_t) key];
            // Nearest equal-tempered semitone, with A4 = 69 at 440 Hz: 450 Hz gives 69.39, so 69,
            // class 9. A key without a positive frequency falls back to its number, which also
            // keeps zero out of the logarithm.
            const int semitone = tuned && hz > 0.0f ? (int) std::lround (69.0 + 12.0 * std::log2 ((double) hz / 440.0)) : key;
            // The remainder is taken twice because very low pitches give negative semitones: -1
            // becomes 11 (B), where a single % would leave -1.
            playedClass[(size_t) key] = (std::int8_t) ((semitone % 12 + 12) % 12);
        }
    }

    // retuned has to be tested as well, since a new tuning can change playedClass while the other
    // values stay equal.
    if (! retuned && newTonic == tonic && newScale == scale && newSounding == sounding && newSilent == silent)
        return;

    if (newScale != scale)
    {
        const auto& catalogue = theory::scales();
        // An index outside the catalogue gives an empty mask, so no key is marked.
        scaleMask = (newScale >= 0 && newScale < (int) catalogue.size()) ? catalogue[(size_t) newScale].mask() : 0;
    }
    tonic = newTonic;
    scale = newScale;
    sounding = newSounding;
    silent = newSilent;
    repaint();
}

// The mask's bits count semitones above the tonic. With tonic 2 (D), a key that plays C (0) gives
// -2, wrapped to 10, so it is marked only if bit 10 is set; a key that plays D tests bit 0.
juce::Colour PerformanceKeyboard::scaleColour (int note) const
{
    const int played = note >= 0 && note < (int) playedClass.size() ? playedClass[(size_t) note] : note;
    const int relative = ((played - tonic) % 12 + 12) % 12;
    if (((scaleMask >> relative) & 1u) == 0)
        return juce::Colours::transparentBlack;
    return juce::Colour (relative == 0 ? tonicMarkColour : scaleMarkColour);
}

void PerformanceKeyboard::marker (juce::Graphics& g, juce::Rectangle<float> key, juce::Colour colour, bool dot) const
{
    if (! colour.isTransparent())
    {
        // A key lower than 3 units gets a strip of its own height, so the strip never rises above
        // the key.
        const float strip = juce::jmin (key.getHeight(), 3.0f);
        g.setColour (colour);
        g.fillRect (key.getX() + 1.0f, key.getBottom() - strip, juce::jmax (key.getWidth() - 2.0f, 0.0f), strip);
    }
    if (dot)
    {
        // The dot grows with the key between fixed limits: a key 10 wide gives radius 1.6, and
        // from 20 wide it stays at 3.2.
        const float radius = juce::jlimit (1.0f, 3.2f, 0.16f * key.getWidth());
        const juce::Point<float> centre (key.getX() + 0.5f * key.getWidth(), key.getY() + 0.72f * key.getHeight());
        g.setColour (juce::Colour (soundingDotColour));
        g.fillEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre));
    }
}

void PerformanceKeyboard::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> key, bool isDown,
                                         bool isOver, juce::Colour, juce::Colour)
{
    const bool pressed = isPressed (note, isDown);
    const auto mark = scaleColour (note);
    // Pressed wins over hover, and hover over the scale mark. Outside the scale the mark is
    // transparent and the strength below is 0, which leaves the key's own colours unchanged.
    const auto tint = pressed ? juce::Colour (tonicMarkColour) : isOver ? juce::Colour (scaleMarkColour) : mark;
    const float strength = tint.isTransparent() ? 0.0f : pressed ? 0.94f : isOver ? 0.58f : 0.26f;
    const auto toward = [&] (juce::Colour c) { return c.interpolatedWith (tint, strength); };

    juce::ColourGradient fill (toward (whiteKeyTop), 0.0f, key.getY(), toward (whiteKeyBottom), 0.0f, key.getBottom(), false);
    fill.addColour (0.28, toward (whiteKeyUpper));
    fill.addColour (0.89, toward (whiteKeyLower));
    g.setGradientFill (fill);
    g.fillRect (key);

    g.setColour (whiteKeyLine);
    g.fillRect (key.withWidth (1.0f));

    // Names go by key number, not by the pitch played, so they stay on the same keys under any
    // tuning. The last argument below sets the octave of middle C: key 60 reads C4.
    if (note % 12 == 0 && key.getWidth() > nameMinimumKeyWidth)
    {
        g.setFont (celvane::look::type (12.0f, false));
        g.drawText (juce::MidiMessage::getMidiNoteName (note, true, true, 4),
                    juce::Rectangle<float> (key.getX(), key.getY(), key.getWidth(), juce::jmax (key.getHeight(), 5.0f) - 5.0f),
                    juce::Justification::centredBottom, false);
    }

    marker (g, key, mark, pressed);
    // Drawn last, so that it dims the name, strip and dot along with the key.
    if (isSilent (note))
        veil (g, key);
}

void PerformanceKeyboard::drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> key, bool isDown,
                                         bool isOver, juce::Colour)
{
    const bool pressed = isPressed (note, isDown);

    g.setColour (blackKeyShadow);
    g.fillRoundedRectangle (key.getX(), key.getY() + 2.0f, key.getWidth() + 2.0f, key.getHeight(), blackKeyCorner);
    g.setColour (blackKeyBody);
    g.fillRoundedRectangle (key, blackKeyCorner);

    // A pressed key shows less of its front edge, so it looks pushed down.
    const float capHeight = juce::jmax (key.getHeight() - (pressed ? 2.0f : 5.0f), 0.0f);
    // On a key 80 high the cap is 75 high at rest and 78 when pressed; the body left uncovered
    // below it is the front edge.
    const juce::Rectangle<float> cap (key.getX() + 1.4f, key.getY(), juce::jmax (key.getWidth() - 2.8f, 0.0f), capHeight);
    const auto capBottom = pressed ? juce::Colour (tonicMarkColour) : isOver ? juce::Colour (scaleMarkColour) : blackCapRest;
    g.setGradientFill (juce::ColourGradient (blackCapTop, 0.0f, cap.getY(), capBottom, 0.0f, cap.getBottom(), false));
    g.fillRoundedRectangle (cap, capCorner);

    g.setColour (blackKeyHighlight);
    // One row above the cap's lower edge, so the highlight moves down with the cap when the key is
    // pressed.
    const int highlightY = (int) (key.getY() + capHeight) - 1;
    g.drawHorizontalLine (highlightY, cap.getX(), cap.getRight());

    marker (g, key, scaleColour (note), pressed);
    if (isSilent (note))
        veil (g, key);
}
