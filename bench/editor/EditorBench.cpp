// What the window costs the message thread: opening it (construction, the artwork's decode and the
// banner's scaling), one full paint at two sizes, one 12 Hz indicator tick with a moving meter and
// the partial repaint it asks for, the panels' idle refresh, a tick of the playing step grid and what
// the edit history adds to an edit.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "../JuceRuntime.h"

#include "content/Bank.h"
#include "editor/EditHistory.h"
#include "editor/Editor.h"
#include "editor/HarmonyPanel.h"
#include "editor/PerformanceKeyboard.h"
#include "editor/SequencePanel.h"
#include "processor/CelvaneProcessor.h"

namespace
{
using bench::ensureJuce;

void editorOpening (benchmark::State& state)
{
    ensureJuce();
    CelvaneProcessor processor;
    processor.editorWidth.store (1120);
    for (auto _ : state)
    {
        auto editor = std::make_unique<CelvaneEditor> (processor);
        benchmark::DoNotOptimize (editor.get());
        editor.reset();
        // Forget the decoded artwork, so every opening decodes it again as the first one does.
        juce::ImageCache::releaseUnusedImages();
    }
}
BENCHMARK (editorOpening)->Unit (benchmark::kMillisecond);

void editorFullPaint (benchmark::State& state)
{
    ensureJuce();
    CelvaneProcessor processor;
    const int width = (int) state.range (0);
    processor.editorWidth.store (width);
    CelvaneEditor editor (processor);
    editor.setVisible (true);
    editor.showPage ((int) state.range (1));
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), false);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
}
// Sizes 1120 x 754 and 1764 x 1188, on a dial page (Layers) and on the page the window opens with (Steps).
BENCHMARK (editorFullPaint)->Args ({ 1120, 0 })->Args ({ 1764, 0 })->Args ({ 1120, 5 })->Unit (benchmark::kMillisecond);

// An open window 1120 wide on one page, with an image to paint it into.
struct OpenWindow
{
    explicit OpenWindow (int page)
    {
        editor.setVisible (true);
        editor.showPage (page);
    }

    static CelvaneProcessor& widened (CelvaneProcessor& processor)
    {
        processor.editorWidth.store (1120);
        return processor;
    }

    CelvaneProcessor processor;
    CelvaneEditor editor { widened (processor) };
    juce::Image image { juce::Image::ARGB, editor.getWidth(), editor.getHeight(), false };
};

void editorIndicatorTick (benchmark::State& state)
{
    ensureJuce();
    OpenWindow window (0);
    auto& processor = window.processor;
    auto& editor = window.editor;
    auto& image = window.image;
    // The output section the tick repaints when the meters move.
    const auto dirty = juce::Rectangle<float>::leftTopRightBottom (750.0f, 546.0f, 980.0f, 660.0f)
                           .transformedBy (editor.layoutTransform())
                           .getSmallestIntegerContainer();
    int tick = 0;
    for (auto _ : state)
    {
        const float peak = (tick++ % 6 == 0) ? 0.9f : 0.0f; // a note every half second, falling between
        processor.peakLeft.store (peak);
        processor.peakRight.store (peak * 0.8f);
        editor.updateIndicators();
        juce::Graphics g (image);
        g.reduceClipRegion (dirty);
        editor.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (editorIndicatorTick)->Unit (benchmark::kMicrosecond);

// The 12 Hz refresh of the chord panel (0), the step panel (1) and the keyboard (2) when nothing changed:
// what the window's timer costs while the page just sits there.
void panelIdleRefresh (benchmark::State& state)
{
    ensureJuce();
    CelvaneProcessor processor;
    HarmonyPanel chords (processor);
    SequencePanel steps (processor.sequence);
    PerformanceKeyboard keyboard (processor);
    const auto which = state.range (0);
    for (auto _ : state)
    {
        if (which == 0)
            chords.refresh();
        else if (which == 1)
            steps.refresh();
        else
            keyboard.refresh();
        benchmark::ClobberMemory();
    }
}
BENCHMARK (panelIdleRefresh)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

// One tick of the "Steps" page while a pattern plays: the playing step moves on, the panel refreshes and
// the two cells that changed (the step left and the step reached) are repainted.
void stepsPlayingTick (benchmark::State& state)
{
    ensureJuce();
    OpenWindow window (5);
    auto& processor = window.processor;
    auto& editor = window.editor;
    auto& image = window.image;
    // A first-row cell in design units: the panel's origin plus the cell's place in the grid.
    const auto cell = [&editor] (int step)
    {
        return juce::Rectangle<float> (18.0f + 10.0f + 58.0f * (float) step, 284.0f + 54.0f, 56.0f, 41.0f)
            .transformedBy (editor.layoutTransform())
            .getSmallestIntegerContainer();
    };
    int step = 0;
    for (auto _ : state)
    {
        const int left = step % 16, reached = ++step % 16;
        processor.sequence.playingStep.store (reached);
        editor.updateIndicators();
        juce::Graphics g (image);
        juce::RectangleList<int> dirty (cell (left));
        dirty.add (cell (reached));
        g.reduceClipRegion (dirty);
        editor.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (stepsPlayingTick)->Unit (benchmark::kMicrosecond);
// One edit as the history records it, beside the same edit unrecorded: a dial's gesture (0 plain,
// 1 recorded and closed) and a factory sound load (2 plain, 3 recorded). The history is full, so every
// step also forgets the oldest.
void editRecording (benchmark::State& state)
{
    ensureJuce();
    CelvaneProcessor processor;
    const auto which = state.range (0);
    std::unique_ptr<EditHistory> history;
    if (which == 1 || which == 3)
        history = std::make_unique<EditHistory> (processor);
    auto* dial = processor.parameters.getParameter ("cutoff");
    const int sounds = (int) celvane::bank().size();
    int n = 0;
    for (auto _ : state)
    {
        ++n;
        if (which < 2)
        {
            dial->beginChangeGesture();
            dial->setValueNotifyingHost ((float) (n % 100) / 100.0f);
            dial->endChangeGesture();
            if (history != nullptr)
                history->settle();
        }
        else
        {
            std::optional<EditHistory::Edit> edit;
            if (history != nullptr)
                edit.emplace (*history);
            processor.factory (n % sounds);
        }
    }
}
BENCHMARK (editRecording)->Arg (0)->Arg (1)->Arg (2)->Arg (3)->Unit (benchmark::kMicrosecond);
} // namespace
