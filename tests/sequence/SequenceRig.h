// Test support: a bare processor whose parameter state holds the sequencer's parameters (plus the
// echo clock choice that Sequence::set also serves), a recorder of generated MIDI, and a simulated host.
#pragma once

#include "sequence/Sequence.h"
#include "support/BareProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace celvane::testing
{
using BareProcessor = testing_support::BareProcessor;

inline juce::AudioProcessorValueTreeState::ParameterLayout rigLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "master", 1 }, "Master", 0.0f, 1.0f, 0.5f));
    Sequence::layout (layout);
    juce::StringArray echoDivisions;
    for (int i = 0; i < 18; ++i)
        echoDivisions.add (juce::String (i));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "echoSync", 1 }, "Echo clock", echoDivisions, 0));
    return layout;
}

struct Rig
{
    BareProcessor processor;
    juce::AudioProcessorValueTreeState parameters { processor, nullptr, "Celvane", rigLayout() };
    Sequence sequence { parameters };

    float value (const juce::String& id) const { return parameters.getRawParameterValue (id)->load(); }

    /** Every sequencer value (globals then steps), to check that something changed nothing. */
    std::vector<float> sequencerValues() const
    {
        std::vector<float> values;
        for (const auto* id : { "seqClock", "seqTempo", "seqDivision", "seqLength", "seqRoot", "seqSwing" })
            values.push_back (value (id));
        for (int s = 0; s < maxSteps; ++s)
            for (int f = 0; f < Sequence::numFields; ++f)
                values.push_back (value (Sequence::id (s, f)));
        return values;
    }

    std::vector<int> capturedSlots() const
    {
        std::vector<int> slots;
        for (const auto& slot : sequence.captured)
            slots.push_back (slot.load());
        return slots;
    }

    void setStep (int step, Step values)
    {
        sequence.set (Sequence::id (step, Sequence::pitchField), (float) values.pitch);
        sequence.set (Sequence::id (step, Sequence::velocityField), (float) values.velocity);
        sequence.set (Sequence::id (step, Sequence::gateField), (float) values.gate);
        sequence.set (Sequence::id (step, Sequence::repeatsField), (float) values.repeats);
        sequence.set (Sequence::id (step, Sequence::octaveField), (float) values.octave);
    }

    /** A pattern of the given steps (the rest of the 32 rests) on a division, root and swing. */
    void setPattern (int division, int root, int swing, const std::vector<Step>& steps)
    {
        sequence.set ("seqLength", (float) steps.size());
        sequence.set ("seqDivision", (float) division);
        sequence.set ("seqRoot", (float) root);
        sequence.set ("seqSwing", (float) swing);
        for (int s = 0; s < maxSteps; ++s)
            setStep (s, s < (int) steps.size() ? steps[(size_t) s] : Step {});
    }
};

/** A played step and a rest, for building patterns in tests. */
inline Step hit (int pitch, int velocity, int gate, int repeats = 1, int octave = 0) { return { pitch, velocity, gate, repeats, octave }; }
inline Step rest() { return { 0, 0, 60, 1, 0 }; }

struct Event
{
    juce::int64 sample; // absolute, from the start of the run
    bool on;
    int key;
    int velocity;

    bool operator== (const Event&) const = default;
};

inline std::ostream& operator<< (std::ostream& os, const Event& e)
{
    return os << (e.on ? "on " : "off ") << e.key << " v" << e.velocity << " @" << e.sample;
}

/** What the host reports for one block; nothing given means a null position. */
using PositionSource = std::function<std::optional<juce::AudioPlayHead::PositionInfo> (juce::int64 blockStart, int numSamples)>;

/** Runs generate over totalSamples in blocks of blockSize and returns the events on an absolute timeline. */
inline std::vector<Event> run (Sequence& sequence, juce::int64 totalSamples, int blockSize, double sampleRate,
                               const PositionSource& position = {}, juce::int64 startSample = 0)
{
    std::vector<Event> events;
    juce::MidiBuffer out;
    out.ensureSize (32768);
    for (juce::int64 at = startSample; at < startSample + totalSamples; at += blockSize)
    {
        const int n = (int) std::min<juce::int64> (blockSize, startSample + totalSamples - at);
        std::optional<juce::AudioPlayHead::PositionInfo> info;
        if (position)
            info = position (at, n);
        sequence.generate (out, n, sampleRate, info ? &*info : nullptr);
        for (const auto metadata : out)
        {
            const auto message = metadata.getMessage();
            EXPECT_GE (metadata.samplePosition, 0);
            EXPECT_LT (metadata.samplePosition, n);
            EXPECT_EQ (message.getChannel(), 1);
            if (message.isNoteOn())
                events.push_back ({ at + metadata.samplePosition, true, message.getNoteNumber(), message.getVelocity() });
            else if (message.isNoteOff())
                events.push_back ({ at + metadata.samplePosition, false, message.getNoteNumber(), 0 });
            else
                ADD_FAILURE() << "unexpected MIDI " << message.getDescription();
        }
    }
    return events;
}

/** A host that plays steadily at a tempo from a start beat: position = start + elapsed samples in beats. */
inline PositionSource steadyHost (double sampleRate, double bpm, double startBeat = 0.0, bool playing = true)
{
    return [=] (juce::int64 blockStart, int) -> std::optional<juce::AudioPlayHead::PositionInfo>
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (startBeat + (double) blockStart * bpm / (60.0 * sampleRate));
        info.setIsPlaying (playing);
        return info;
    };
}

/** Fails unless at most one note sounds at any time and every note-off ends the sounding note. */
inline void expectMonophonic (const std::vector<Event>& events)
{
    int sounding = -1;
    for (const auto& e : events)
    {
        if (e.on)
        {
            EXPECT_EQ (sounding, -1) << "note-on while another note sounds: " << e;
            sounding = e.key;
        }
        else
        {
            EXPECT_EQ (sounding, e.key) << "note-off of a note that is not sounding: " << e;
            sounding = -1;
        }
    }
}
} // namespace celvane::testing
