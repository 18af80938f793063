// The on-screen keyboard below the pages: it plays into the processor's on-screen key state and
// marks the keys of the current scale, the tonic, the notes now sounding and the keys a tuning silences.
#pragma once

#include <array>
#include <cstdint>

#include <juce_audio_utils/juce_audio_utils.h>

#include "../theory/KeySet.h"

class CelvaneProcessor;

class PerformanceKeyboard : public juce::MidiKeyboardComponent
{
public:
    explicit PerformanceKeyboard (CelvaneProcessor& processor);

    /** Reloads tonic, scale, the sounding notes and the silent keys; repaints only when one of them changed.
        Message thread, from the editor's timer. */
    void refresh();

    /** The strip colour of a note: the tonic colour, the scale colour, or transparent outside the scale,
        judged by the pitch the key plays in the session's tuning (its nearest semitone). */
    juce::Colour scaleColour (int note) const;

    /** Whether the session's tuning leaves this key unmapped (it plays nothing). */
    bool isSilent (int note) const noexcept { return silent.has (note); }

    /** The scale strip along the bottom of a key, and the sounding dot when dot is set. */
    void marker (juce::Graphics& g, juce::Rectangle<float> key, juce::Colour colour, bool dot) const;

    void drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> key, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> key, bool isDown, bool isOver,
                        juce::Colour fillColour) override;

    static constexpr juce::uint32 scaleMarkColour = 0xff79dbd6;  // also the hover tint
    static constexpr juce::uint32 tonicMarkColour = 0xffffbc79;  // also the pressed tint
    static constexpr juce::uint32 soundingDotColour = 0xff39281b;

private:
    bool isPressed (int note, bool isDown) const { return isDown || sounding.has (note); }

    CelvaneProcessor& processor;
    theory::KeySet sounding;
    theory::KeySet silent;
    std::uint16_t scaleMask = 0;
    int tonic = -1;
    int scale = -1;
    int tuningSeen = -1;
    std::array<std::int8_t, 128> playedClass {}; // the pitch class (C = 0) each key plays

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformanceKeyboard)
};
