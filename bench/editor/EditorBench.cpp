// What the window costs the message thread: opening it (construction, the artwork's decode and the
// banner's scaling), one full paint at two sizes, and one 12 Hz indicator tick with a moving meter and
// the partial repaint it asks for.
#include <benchmark/benchmark.h>

#include "editor/Editor.h"
#include "processor/CelvaneProcessor.h"

namespace
{
// JUCE for the whole run. Static objects die in the reverse order of their completion, so JUCE's list of
// objects deleted at shutdown is made to exist before the runtime is complete: otherwise the list dies
// first and the runtime's shutdown walks freed memory at exit.
struct JuceRuntime
{
    JuceRuntime()
    {
        struct First : juce::DeletedAtShutdown
        {
        };
        delete new First();
    }

    juce::ScopedJuceInitialiser_GUI juce;
};

void ensureJuce()
{
    static JuceRuntime runtime;
}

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

void editorIndicatorTick (benchmark::State& state)
{
    ensureJuce();
    CelvaneProcessor processor;
    processor.editorWidth.store (1120);
    CelvaneEditor editor (processor);
    editor.setVisible (true);
    editor.showPage (0);
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), false);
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
} // namespace
