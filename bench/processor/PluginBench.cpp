// The whole plug-in as a host runs it: the built VST3 loaded through the framework's VST3 hosting (the
// path the host test takes), every effect module on through its parameters, 24 voices started by MIDI,
// then processBlock timed block by block. "realTime" is seconds of audio per CPU second.
#include <benchmark/benchmark.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/EngineTestSupport.h"
#include "processor/CelvaneProcessor.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{
struct JuceRuntime
{
    juce::ScopedJuceInitialiser_GUI juce;
};

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double rate, int block)
{
    // Never shut down: the hosted module's own statics outlive the benchmark's, and a framework shutdown
    // during static destruction would pull the message manager from under them.
    static auto* runtime = new JuceRuntime;
    (void) runtime;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, CELVANE_VST3_PATH);
    if (types.isEmpty())
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription (*types[0], rate, block, error);
}

// Sets the hosted parameters to a sound, row by row of the sound table: a local instance tells each
// row's name (as the host shows it) and how its value is normalised.
void setSound (juce::AudioPluginInstance& plugin, const celvane::SoundValues& values)
{
    CelvaneProcessor reference;
    for (std::size_t row = 0; row < celvane::specs.size(); ++row)
    {
        auto* own = reference.parameters.getParameter (celvane::specs[row].id);
        for (auto* hosted : plugin.getParameters())
            if (own != nullptr && hosted->getName (128) == own->getName (128))
                hosted->setValueNotifyingHost (own->convertTo0to1 (values[row]));
    }
}

void plugin (benchmark::State& state, double rate, int voices, bool expressive = false)
{
    const int block = (int) state.range (0);
    auto instance = loadPlugin (rate, block);
    if (instance == nullptr)
    {
        state.SkipWithError ("the built VST3 did not load");
        return;
    }
    setSound (*instance, celvane::testing::allEffectsSound());
    instance->prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    if (expressive)
        midi = juce::MPEMessages::setLowerZone (15);
    for (int i = 0; i < voices; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1 + i % 16, 36 + 2 * i, (juce::uint8) (64 + i)), 0);
    // Past the attack and strike, into the steady state a held chord spends most of its time in.
    for (int i = 0; i < (int) (rate * 1.1) / block; ++i)
    {
        instance->processBlock (buffer, midi);
        midi.clear();
    }

    // Every note channel moving its bend, pressure and slide in every block, as fingers on an MPE surface do.
    std::vector<juce::MidiBuffer> gestures (8);
    for (std::size_t g = 0; g < gestures.size() && expressive; ++g)
        for (int channel = 2; channel <= 16; ++channel)
        {
            const int phase = (int) g * 16 + channel;
            gestures[g].addEvent (juce::MidiMessage::pitchWheel (channel, 8192 + 40 * (phase % 32)), 0);
            gestures[g].addEvent (juce::MidiMessage::channelPressureChange (channel, phase % 128), 0);
            gestures[g].addEvent (juce::MidiMessage::controllerEvent (channel, 74, (phase * 3) % 128), 0);
        }

    std::size_t gesture = 0;
    for (auto _ : state)
    {
        if (expressive)
        {
            state.PauseTiming();
            midi = gestures[gesture++ % gestures.size()];
            state.ResumeTiming();
        }
        instance->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    const auto samples = (double) state.iterations() * block;
    state.SetItemsProcessed ((int64_t) samples);
    state.counters["realTime"] = benchmark::Counter (samples / rate, benchmark::Counter::kIsRate);
    instance->releaseResources();
}

/** A component chunk handed to the hosted VST3 as a host restoring a project does: the instrument's
    own intact chunk, or its state followed by damaged private data claiming the given number of
    properties in a few bytes (0: the chunk as written). */
void restoreChunk (benchmark::State& state)
{
    auto instance = loadPlugin (48000.0, 512);
    if (instance == nullptr)
    {
        state.SkipWithError ("the built VST3 did not load");
        return;
    }
    juce::MemoryBlock hostState, chunk;
    instance->getStateInformation (hostState);
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            chunk.fromBase64Encoding (component->getAllSubText());

    if (const auto claimed = (int) state.range (0); claimed > 0)
    {
        // The wrapper's trailer: a zero word, the private data, its size, the marker.
        constexpr const char* marker = "JUCEPrivateData";
        const auto* bytes = static_cast<const char*> (chunk.getData());
        const auto sizeAt = chunk.getSize() - std::strlen (marker) - sizeof (juce::uint64);
        const auto written = (size_t) juce::ByteOrder::littleEndianInt64 (bytes + sizeAt);
        const auto own = sizeAt - written - sizeof (juce::uint64);
        juce::MemoryOutputStream damaged;
        damaged.write (chunk.getData(), own);
        damaged.writeInt64 (0);
        juce::MemoryOutputStream privateData;
        privateData.writeString ("T");
        privateData.writeCompressedInt (claimed);
        damaged << privateData.getMemoryBlock();
        damaged.writeInt64 ((juce::int64) privateData.getDataSize());
        damaged << marker;
        chunk = damaged.getMemoryBlock();
    }

    juce::XmlElement wrapped ("VST3PluginState");
    wrapped.createNewChildElement ("IComponent")->addTextElement (chunk.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (wrapped, block);
    for (auto _ : state)
        instance->setStateInformation (block.getData(), (int) block.getSize());
}

void BM_PluginAllEffects (benchmark::State& state) { plugin (state, 48000.0, 24); }
void BM_PluginAllEffects96k (benchmark::State& state) { plugin (state, 96000.0, 24); }
void BM_PluginIdle (benchmark::State& state) { plugin (state, 48000.0, 0); }
void BM_PluginAllEffectsExpressive (benchmark::State& state) { plugin (state, 48000.0, 24, true); }
} // namespace

BENCHMARK (BM_PluginAllEffects)->Arg (256)->Arg (32);
BENCHMARK (BM_PluginAllEffects96k)->Arg (256);
BENCHMARK (BM_PluginIdle)->Arg (256);
BENCHMARK (BM_PluginAllEffectsExpressive)->Arg (256);
BENCHMARK (restoreChunk)->Arg (0)->Arg (100000000)->Unit (benchmark::kMillisecond);
