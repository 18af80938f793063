// The window's undo and redo. Every edit made in the window becomes one step: parameter change gestures
// (a dial drag, a pad edit, a menu choice) and the window's own operations opened as an Edit (sounds,
// the session's tuning, the play settings).
// Message thread only; host automation sends no gestures and so is never recorded.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "../engine/PlaySettings.h"
#include "../processor/SessionTuning.h"

class CelvaneProcessor;

class EditHistory : private juce::AudioProcessorListener, private juce::AsyncUpdater
{
public:
    /** The comparison slots of the window, which "A", "B" and the copy button change. */
    struct Comparison
    {
        int activeSlot = 0;
        std::array<juce::MemoryBlock, 2> slots;

        bool operator== (const Comparison& other) const;
    };

    /** Steps kept for undo; the oldest is forgotten beyond this. */
    static constexpr size_t mostSteps = 100;

    explicit EditHistory (CelvaneProcessor& processor);
    ~EditHistory() override;

    /** How the window reads and applies its comparison slots, for Edits that change them. */
    void setComparison (std::function<Comparison()> read, std::function<void (const Comparison&)> apply);

    /** One step around a window operation: every change made while it lives (parameters, the sound's
        name, factory index and trim, the session's tuning, play settings, MPE mode and bend ranges, and
        the slots when asked) is undone together.
        Edits nest. */
    class Edit
    {
    public:
        explicit Edit (EditHistory& history, bool changesComparison = false);
        ~Edit();

    private:
        EditHistory& history;
        JUCE_DECLARE_NON_COPYABLE (Edit)
    };

    bool canUndo() const noexcept { return ! undoSteps.empty() || pending.has_value(); }
    bool canRedo() const noexcept { return ! redoSteps.empty(); }
    /** Undoes the last step (closing one still being recorded first); nothing when there is none. */
    void undo();
    /** Redoes the last undone step; a new edit forgets the steps that could be redone. */
    void redo();
    /** Closes the step whose gestures have all ended, as the message loop does right after them. */
    void settle();

    int undoCount() const noexcept { return (int) undoSteps.size(); }
    int redoCount() const noexcept { return (int) redoSteps.size(); }

    /** Called after the steps that can be undone or redone changed. */
    std::function<void()> onChange;

private:
    struct Snapshot
    {
        std::vector<float> values; // every parameter, normalised, in host order
        juce::String name;
        int factory = -1;
        float trimDb = 0.0f;
        std::uint64_t origin = 0; // what the edited mark compares with
        // The texts are shared, not copied; the revision tells a retune apart without comparing them.
        celvane::SessionTuning tuning;
        int tuningRevision = 0;
        // The play settings and the MIDI settings the play panel shows (MPE mode, both bend ranges).
        celvane::PlaySettings play;
        int mpe = 0, memberBendRange = 0, bendRange = 0;
        std::optional<Comparison> comparison;
    };
    struct Step
    {
        Snapshot before, after;
    };

    Snapshot capture (bool withComparison) const;
    void open (bool withComparison);
    void close();
    void finishOpenStep();
    /** Sets every value, name and slot in which target and other differ to target's. */
    void apply (const Snapshot& target, const Snapshot& other);
    void changed();

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void handleAsyncUpdate() override;

    CelvaneProcessor& processor;
    std::function<Comparison()> readComparison;
    std::function<void (const Comparison&)> applyComparison;

    std::deque<Step> undoSteps, redoSteps;
    std::optional<Snapshot> pending; // the state before the step being recorded
    std::vector<bool> gestureOpen;
    int openGestures = 0;
    int openEdits = 0;
    bool applying = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditHistory)
};
