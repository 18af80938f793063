// The built VST3, loaded through JUCE's VST3 hosting the way a DAW loads it: scan, parameters,
// audio at odd block sizes and rates, state between instances, the editor opened while audio runs.
#include <gtest/gtest.h>

#include <thread>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "HostedPlugin.h"
#include "processor/CelvaneProcessor.h"

namespace
{
using hosted::render;

struct Host
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;

    Host() { format.findAllTypesForFile (types, CELVANE_VST3_PATH); }

    std::unique_ptr<juce::AudioPluginInstance> create (double rate = 48000.0, int block = 512)
    {
        return hosted::instantiate (format, types, rate, block);
    }
};

Host& host()
{
    static Host shared;
    return shared;
}
} // namespace

TEST (Vst3Host, ScanFindsOneInstrumentWithTheRightIdentity)
{
    ASSERT_EQ (host().types.size(), 1) << CELVANE_VST3_PATH;
    const auto& description = *host().types[0];
    EXPECT_EQ (description.name, "Celvane");
    EXPECT_EQ (description.manufacturerName, "Yelvo Audio");
    EXPECT_EQ (description.version, "5.2.0");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_TRUE (description.category.contains ("Instrument")) << description.category;
    EXPECT_TRUE (description.category.contains ("Synth")) << description.category;
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST (Vst3Host, ParametersAppearInHostOrderWithNamesAndRanges)
{
    auto plugin = host().create();
    ASSERT_NE (plugin, nullptr);
    CelvaneProcessor reference;
    const auto& hosted = plugin->getParameters();
    const auto& own = reference.getParameters();
    ASSERT_EQ (own.size(), 250);
    // The VST3 wrapper appends its own bypass and MIDI-controller parameters after the instrument's;
    // the controllers are how VST3 hosts deliver pitch bend, the wheels and the sustain pedal.
    ASSERT_GE (hosted.size(), own.size());
    for (int i = 0; i < own.size(); ++i)
    {
        EXPECT_EQ (hosted[i]->getName (128), own[i]->getName (128)) << i;
        EXPECT_EQ (hosted[i]->getText (0.0f, 64), own[i]->getText (0.0f, 64)) << i;
        EXPECT_EQ (hosted[i]->getText (1.0f, 64), own[i]->getText (1.0f, 64)) << i;
        EXPECT_NEAR (hosted[i]->getDefaultValue(), own[i]->getDefaultValue(), 1.0e-6f) << i;
    }
}

TEST (Vst3Host, NotesSoundAtEveryBlockSizeAndRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        auto plugin = host().create (rate, 4096);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (rate, 4096);
        plugin->prepareToPlay (rate, 4096); // twice, as some hosts do
        for (int block : { 1, 7, 32, 256, 4096 })
            EXPECT_GT (render (*plugin, 8192, block, 100), 0.0f) << rate << " Hz, block " << block;

        // Changing block sizes from block to block, and a block of zero samples.
        juce::MidiBuffer none;
        juce::AudioBuffer<float> empty (2, 0);
        plugin->processBlock (empty, none);
        int sizes[] = { 13, 4096, 1, 500, 64 };
        for (int size : sizes)
            render (*plugin, size, size);
        plugin->releaseResources();
    }
}

TEST (Vst3Host, StateSavedByOneInstanceRestoresInAnother)
{
    auto first = host().create();
    auto second = host().create();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    hosted::expectStateTravels (*first, *second, true);
}

TEST (Vst3Host, EditorOpensAndClosesWhileAudioRuns)
{
    auto plugin = host().create();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    plugin->prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        int block = 0;
        while (running.load())
        {
            juce::MidiBuffer midi;
            if (block++ % 20 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block % 24, 0.7f), 0);
            plugin->processBlock (buffer, midi);
        }
    });

    for (int i = 0; i < 5; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        editor.reset();
    }
    running.store (false);
    audio.join();
}
