// Steps are recorded as the state before and after; undo and redo set back only what the step itself
// changed, so later host automation of other parameters and the session's other settings stay.
#include "EditHistory.h"

#include "../processor/CelvaneProcessor.h"

namespace
{
bool onMessageThread() { return juce::MessageManager::existsAndIsCurrentThread(); }

// The library compares and copies even empty blocks through memcmp and memcpy with null pointers.
bool sameBlock (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.isEmpty() || a == b);
}
} // namespace

bool EditHistory::Comparison::operator== (const Comparison& other) const
{
    return activeSlot == other.activeSlot && sameBlock (slots[0], other.slots[0]) && sameBlock (slots[1], other.slots[1]);
}

EditHistory::EditHistory (CelvaneProcessor& owner)
    : processor (owner), gestureOpen ((size_t) owner.getParameters().size(), false)
{
    processor.addListener (this);
}

EditHistory::~EditHistory()
{
    cancelPendingUpdate();
    processor.removeListener (this);
}

void EditHistory::setComparison (std::function<Comparison()> read, std::function<void (const Comparison&)> apply)
{
    readComparison = std::move (read);
    applyComparison = std::move (apply);
}

EditHistory::Edit::Edit (EditHistory& owner, bool changesComparison) : history (owner)
{
    ++history.openEdits;
    history.open (changesComparison);
}

EditHistory::Edit::~Edit()
{
    if (--history.openEdits == 0 && history.openGestures == 0)
        history.close();
}

EditHistory::Snapshot EditHistory::capture (bool withComparison) const
{
    Snapshot snapshot;
    const auto& parameters = processor.getParameters();
    snapshot.values.reserve ((size_t) parameters.size());
    for (auto* parameter : parameters)
        snapshot.values.push_back (parameter->getValue());
    snapshot.name = processor.soundName();
    snapshot.factory = processor.factoryIndex.load();
    snapshot.trimDb = processor.trimDb.load();
    snapshot.origin = processor.origin();
    snapshot.tuningRevision = processor.tuningRevision.load();
    snapshot.tuning = processor.tuning();
    snapshot.play = processor.playSettings();
    const auto midi = processor.controllers.settings();
    snapshot.mpe = (int) midi.mpe;
    snapshot.memberBendRange = midi.memberBendRange;
    snapshot.bendRange = midi.bendRange;
    if (withComparison && readComparison)
        snapshot.comparison = readComparison();
    return snapshot;
}

void EditHistory::open (bool withComparison)
{
    if (pending.has_value())
    {
        // Joins the step already open (gestures still running or just ended, or an outer Edit); only
        // Edits change the slots, so they still are as they were when that step began.
        if (withComparison && ! pending->comparison.has_value() && readComparison)
            pending->comparison = readComparison();
        return;
    }
    pending = capture (withComparison);
}

void EditHistory::close()
{
    cancelPendingUpdate();
    if (! pending.has_value())
        return;
    Step step { std::move (*pending), {} };
    pending.reset();
    step.after = capture (step.before.comparison.has_value());

    const auto& a = step.before;
    const auto& b = step.after;
    if (a.values == b.values && a.name == b.name && a.factory == b.factory && a.trimDb == b.trimDb
        && a.origin == b.origin && a.tuningRevision == b.tuningRevision && a.play == b.play && a.mpe == b.mpe
        && a.memberBendRange == b.memberBendRange && a.bendRange == b.bendRange && a.comparison == b.comparison)
    {
        changed(); // a press that moved nothing leaves no step
        return;
    }
    undoSteps.push_back (std::move (step));
    if (undoSteps.size() > mostSteps)
        undoSteps.pop_front();
    redoSteps.clear();
    changed();
}

void EditHistory::settle()
{
    if (openGestures == 0 && openEdits == 0)
        close();
}

void EditHistory::finishOpenStep()
{
    // A step still open (a drag held while a key is pressed) ends here; its gestures' ends are ignored.
    std::fill (gestureOpen.begin(), gestureOpen.end(), false);
    openGestures = 0;
    if (openEdits == 0)
        close();
}

void EditHistory::undo()
{
    if (openEdits != 0)
        return;
    finishOpenStep();
    if (undoSteps.empty())
        return;
    auto step = std::move (undoSteps.back());
    undoSteps.pop_back();
    apply (step.before, step.after);
    redoSteps.push_back (std::move (step));
    changed();
}

void EditHistory::redo()
{
    if (openEdits != 0)
        return;
    finishOpenStep(); // a step it closes is a new edit, which forgets what could be redone
    if (redoSteps.empty())
        return;
    auto step = std::move (redoSteps.back());
    redoSteps.pop_back();
    apply (step.after, step.before);
    undoSteps.push_back (std::move (step));
    changed();
}

void EditHistory::apply (const Snapshot& target, const Snapshot& other)
{
    const juce::ScopedValueSetter<bool> quiet (applying, true);
    const auto& parameters = processor.getParameters();
    for (size_t i = 0; i < target.values.size() && i < (size_t) parameters.size(); ++i)
    {
        if (target.values[i] == other.values[i])
            continue;
        // As a user's gesture, so the host records the change too.
        auto* parameter = parameters[(int) i];
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (target.values[i]);
        parameter->endChangeGesture();
    }
    if (target.name != other.name || target.factory != other.factory || target.trimDb != other.trimDb)
        processor.title (target.name, target.factory, target.trimDb);
    // The mark follows the step: undoing into an edited sound shows it edited again.
    processor.setOrigin (target.origin);
    if (target.tuningRevision != other.tuningRevision)
    {
        // A tuning the session already had builds again.
        juce::String reason;
        processor.retune (target.tuning, reason);
    }
    if (target.play != other.play)
        processor.setPlay (target.play);
    if (target.mpe != other.mpe)
        processor.controllers.setMpe ((celvane::ExpressionSettings::Mpe) target.mpe);
    if (target.memberBendRange != other.memberBendRange || target.bendRange != other.bendRange)
        processor.controllers.setBendRanges (target.memberBendRange, target.bendRange);
    if (target.comparison.has_value() && applyComparison)
        applyComparison (*target.comparison);
}

void EditHistory::changed()
{
    if (onChange)
        onChange();
}

void EditHistory::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (applying || ! onMessageThread() || index < 0 || index >= (int) gestureOpen.size())
        return;
    cancelPendingUpdate();
    const bool wasEmpty = ! pending.has_value();
    open (false);
    if (! gestureOpen[(size_t) index])
    {
        gestureOpen[(size_t) index] = true;
        ++openGestures;
    }
    if (wasEmpty)
        changed(); // Undo is available from the first movement on
}

void EditHistory::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (applying || ! onMessageThread() || index < 0 || index >= (int) gestureOpen.size() || ! gestureOpen[(size_t) index])
        return;
    gestureOpen[(size_t) index] = false;
    // The gestures one operation makes in a row (a loaded pattern, a preset's values) end in the same
    // turn of the message loop and become one step.
    if (--openGestures == 0 && openEdits == 0)
        triggerAsyncUpdate();
}

void EditHistory::handleAsyncUpdate() { settle(); }
