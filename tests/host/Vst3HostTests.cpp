// The built VST3, loaded through JUCE's VST3 hosting the way a DAW loads it: scan, parameters,
// audio at odd block sizes and rates, state between instances, the editor opened while audio runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor")
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include "HostedPlugin.h"
#include "engine/EngineTestSupport.h"
#include "files/XmlFiles.h"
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

/** The instrument's component chunk (what the host stores and hands back to IComponent::setState);
    JUCE's hosting keeps it base64 under "IComponent". */
juce::MemoryBlock componentChunk (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state, chunk;
    plugin.getStateInformation (state);
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            chunk.fromBase64Encoding (component->getAllSubText());
    return chunk;
}

/** Hands the plug-in a component chunk as a host restoring a project does. */
void restoreComponentChunk (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& chunk)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (chunk.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    plugin.setStateInformation (block.getData(), (int) block.getSize());
}

juce::MemoryBlock stateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

void randomise (juce::AudioPluginInstance& plugin, int seed)
{
    juce::Random random (seed);
    const auto& parameters = plugin.getParameters();
    for (int i = 0; i < 250; ++i)
        parameters[i]->setValueNotifyingHost (random.nextFloat());
}

/** Parameter changes for one block as a host builds them: a queue per parameter in the order the
    parameters first change, each queue's points in the order they arrive. */
class BlockChanges : public Steinberg::Vst::IParameterChanges
{
public:
    struct Queue : public Steinberg::Vst::IParamValueQueue
    {
        Steinberg::Vst::ParamID id = 0;
        std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> points;

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void**) override { return Steinberg::kNoInterface; }
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }
        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return (Steinberg::int32) points.size(); }
        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& offset, Steinberg::Vst::ParamValue& value) override
        {
            if (index < 0 || index >= getPointCount())
                return Steinberg::kResultFalse;
            std::tie (offset, value) = points[(size_t) index];
            return Steinberg::kResultTrue;
        }
        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 offset, Steinberg::Vst::ParamValue value, Steinberg::int32& index) override
        {
            index = getPointCount();
            points.emplace_back (offset, value);
            return Steinberg::kResultTrue;
        }
    };

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void**) override { return Steinberg::kNoInterface; }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::int32 PLUGIN_API getParameterCount() override { return (Steinberg::int32) queues.size(); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? queues[(size_t) index].get() : nullptr;
    }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id, Steinberg::int32& index) override
    {
        for (index = 0; index < getParameterCount(); ++index)
            if (queues[(size_t) index]->id == id)
                return queues[(size_t) index].get();
        queues.push_back (std::make_unique<Queue>());
        queues.back()->id = id;
        return queues.back().get();
    }

    /** Adds a controller, pressure or bend message as the parameter the plug-in maps it to. */
    void add (juce::AudioPluginInstance& plugin, const juce::MidiMessage& message, int offset)
    {
        int number = 0;
        double value = 0.0;
        if (message.isController())
        {
            number = message.getControllerNumber();
            value = message.getControllerValue() / 127.0;
        }
        else if (message.isPitchWheel())
        {
            number = Steinberg::Vst::kPitchBend;
            value = message.getPitchWheelValue() / 16383.0;
        }
        else
        {
            FAIL() << "not a controller: " << message.getDescription();
        }
        // The wrapper names its controller parameters "MIDI CC <channel from 0>|<controller>".
        auto* parameter = dynamic_cast<juce::HostedAudioProcessorParameter*> (
            hosted::named (plugin, "MIDI CC " + juce::String (message.getChannel() - 1) + "|" + juce::String (number)));
        ASSERT_NE (parameter, nullptr) << message.getDescription();
        Steinberg::int32 index = 0, point = 0;
        addParameterData ((Steinberg::Vst::ParamID) parameter->getParameterID().getLargeIntValue(), index)->addPoint (offset, value, point);
    }

private:
    std::vector<std::unique_ptr<Queue>> queues;
};

/** One block processed through the plug-in's own audio interface with these parameter changes, as a
    host calls it (the framework's hosting sends one value per parameter and block). */
void processWith (juce::AudioPluginInstance& plugin, Steinberg::Vst::IParameterChanges& changes, int numSamples)
{
    struct FindsComponent : juce::ExtensionsVisitor
    {
        Steinberg::Vst::IComponent* component = nullptr;
        void visitVST3Client (const VST3Client& client) override
        {
            component = static_cast<Steinberg::Vst::IComponent*> (client.getIComponentPtr());
        }
    } finds;
    plugin.getExtensions (finds);
    auto* component = finds.component;
    ASSERT_NE (component, nullptr);
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    ASSERT_EQ (component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, (void**) &processor), Steinberg::kResultOk);
    std::vector<float> left ((size_t) numSamples), right ((size_t) numSamples);
    float* channels[] { left.data(), right.data() };
    Steinberg::Vst::AudioBusBuffers output {};
    output.numChannels = 2;
    output.channelBuffers32 = channels;
    Steinberg::Vst::ProcessData data {};
    data.processMode = Steinberg::Vst::kRealtime;
    data.symbolicSampleSize = Steinberg::Vst::kSample32;
    data.numSamples = numSamples;
    data.numOutputs = 1;
    data.outputs = &output;
    data.inputParameterChanges = &changes;
    EXPECT_EQ (processor->process (data), Steinberg::kResultOk);
    processor->release();
}

/** Sets the plug-in's sound to the foundation sine alone, a pure tone an octave below the key. */
void playFoundationOnly (juce::AudioPluginInstance& plugin)
{
    CelvaneProcessor reference;
    const auto sound = celvane::testing::foundationOnly();
    for (size_t i = 0; i < celvane::specs.size(); ++i)
    {
        auto* own = reference.parameters.getParameter (celvane::specs[i].id);
        auto* hostedParameter = hosted::named (plugin, own->getName (128));
        ASSERT_NE (hostedParameter, nullptr) << celvane::specs[i].id;
        hostedParameter->setValueNotifyingHost (own->convertTo0to1 (sound[i]));
    }
}

// The wrapper ends the chunk with a zero word, its private data, the data's size and this marker.
constexpr const char* privateDataMarker = "JUCEPrivateData";
constexpr size_t markerBytes = 15;

juce::MemoryBlock withPrivateDataSize (juce::MemoryBlock chunk, std::uint64_t size)
{
    const auto at = chunk.getSize() - markerBytes - sizeof (size);
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian (size);
    chunk.copyFrom (&littleEndian, (int) at, sizeof (littleEndian));
    return chunk;
}

/** The chunk with its private data replaced by the given bytes, its size field made to match. */
juce::MemoryBlock withPrivateData (const juce::MemoryBlock& chunk, const juce::MemoryBlock& privateData)
{
    std::uint64_t oldSize = 0;
    const auto* bytes = static_cast<const char*> (chunk.getData());
    std::memcpy (&oldSize, bytes + chunk.getSize() - markerBytes - sizeof (oldSize), sizeof (oldSize));
    oldSize = juce::ByteOrder::swapIfBigEndian (oldSize);
    juce::MemoryBlock result (bytes, chunk.getSize() - markerBytes - sizeof (oldSize) - (size_t) oldSize);
    result.append (privateData.getData(), privateData.getSize());
    const auto newSize = juce::ByteOrder::swapIfBigEndian ((std::uint64_t) privateData.getSize());
    result.append (&newSize, sizeof (newSize));
    result.append (privateDataMarker, markerBytes);
    return result;
}

/** The instrument's own state at the front of a chunk, without the wrapper's trailer. */
juce::MemoryBlock instrumentPart (const juce::MemoryBlock& chunk)
{
    const auto trailer = withPrivateData (chunk, {});
    return { trailer.getData(), trailer.getSize() - markerBytes - 2 * sizeof (std::uint64_t) };
}

/** Private data as the framework's value-tree stream writes it, from raw pieces. */
struct PrivateData
{
    juce::MemoryOutputStream out;

    PrivateData& text (const char* s) { out.writeString (s); return *this; }
    PrivateData& count (int n) { out.writeCompressedInt (n); return *this; }
    PrivateData& byte (int b) { out.writeByte ((char) b); return *this; }
    juce::MemoryBlock block() const { return out.getMemoryBlock(); }
};

/** Trees nested depth deep, each the only child of the one before. */
juce::MemoryBlock nestedTrees (int depth)
{
    PrivateData data;
    for (int level = 0; level < depth; ++level)
        data.text ("T").count (0).count (1);
    return data.text ("T").count (0).count (0).block();
}

/** Milliseconds the call took: how long a host's restore would be frozen. */
template <typename Call>
double millisecondsOf (Call&& call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// Far above any honest restore, far below the seconds the damaged chunks used to take: a guard
// against a hang, not a measurement (the times are printed).
constexpr double hangGuardMs = 3000.0;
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
        // The saturation stage's fixed delay, which hosts compensate, is what the host reads at every rate.
        EXPECT_EQ (plugin->getLatencySamples(), celvane::Engine::latencySamples) << rate << " Hz";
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

TEST (Vst3Host, ExpressiveMidiBendsAsSentThroughTheWrapper)
{
    // VST3 carries controllers and bends as parameter changes that the framework's wrapper turns back into
    // MIDI. The framework's hosting keeps one value per controller and block, so a parameter-number
    // sequence is sent one message per block here; the burst test below sends whole queues.
    struct Case
    {
        const char* name;
        juce::MidiBuffer stream;
        int noteChannel;
        double semitones;
    };
    auto spaced = [] (std::initializer_list<juce::MidiBuffer> parts) {
        juce::MidiBuffer midi;
        int position = 0;
        for (const auto& part : parts)
            for (const auto metadata : part)
                midi.addEvent (metadata.getMessage(), ++position);
        return midi;
    };
    auto single = [] (const juce::MidiMessage& m) { juce::MidiBuffer b; b.addEvent (m, 0); return b; };
    const Case cases[] {
        { "MPE member channel, 48 semitones", spaced ({ juce::MPEMessages::setLowerZone (15), single (juce::MidiMessage::pitchWheel (3, 8192 + 2048)) }), 3, 12.0 },
        { "bend range set to 12 on channel 1", spaced ({ juce::MidiRPNGenerator::generate (1, 0, 12, false, false), single (juce::MidiMessage::pitchWheel (1, 0)) }), 1, -12.0 },
    };

    CelvaneProcessor reference;
    const auto sound = celvane::testing::foundationOnly();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = host().create();
        ASSERT_NE (plugin, nullptr);
        for (size_t i = 0; i < celvane::specs.size(); ++i)
        {
            auto* own = reference.parameters.getParameter (celvane::specs[i].id);
            auto* hostedParameter = hosted::named (*plugin, own->getName (128));
            ASSERT_NE (hostedParameter, nullptr) << celvane::specs[i].id;
            hostedParameter->setValueNotifyingHost (own->convertTo0to1 (sound[i]));
        }
        plugin->prepareToPlay (48000.0, 512);

        std::vector<float> left;
        juce::AudioBuffer<float> buffer (2, 512);
        std::vector<juce::MidiMessage> stream;
        for (const auto metadata : c.stream)
            stream.push_back (metadata.getMessage());
        const int noteBlock = (int) stream.size();
        for (int block = 0; block < noteBlock + 60; ++block)
        {
            juce::MidiBuffer midi;
            if (block < noteBlock)
                midi.addEvent (stream[(size_t) block], 0);
            if (block == noteBlock)
                midi.addEvent (juce::MidiMessage::noteOn (c.noteChannel, 69, 0.8f), 0);
            plugin->processBlock (buffer, midi);
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }
        const double expected = 220.0 * std::pow (2.0, c.semitones / 12.0);
        EXPECT_NEAR (celvane::testing::strongestFrequency (left, (size_t) (noteBlock * 512 + 9600), 19200, 60.0, 600.0, 48000.0), expected, 0.8);
    }
}

TEST (Vst3Host, AControllerBurstWithinOneBlockKeepsItsOrder)
{
    // A burst that reaches the host at once (an MPE controller configuring itself, a keyboard setting its
    // bend range) arrives as queues of points all at one sample offset, a controller repeated within it
    // as a second point of its queue. Read queue after queue (as the framework's wrapper does), the
    // repeated selections came before the data meant for the first of them.
    struct Case
    {
        const char* name;
        juce::MidiBuffer burst;
        int noteChannel;
        double semitones;
    };
    auto with = [] (juce::MidiBuffer midi, std::initializer_list<juce::MidiMessage> more) {
        for (const auto& m : more)
            midi.addEvent (m, 0);
        return midi;
    };
    const Case cases[] {
        { "MPE configuration message and a member's bend", with (juce::MPEMessages::setLowerZone (15), { juce::MidiMessage::pitchWheel (3, 8192 + 2048) }), 3, 12.0 },
        { "bend range 12, the null parameter number and a bend",
          with (juce::MidiRPNGenerator::generate (1, 0, 12, false, false),
                { juce::MidiMessage::controllerEvent (1, 101, 127), juce::MidiMessage::controllerEvent (1, 100, 127), juce::MidiMessage::pitchWheel (1, 0) }),
          1, -12.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = host().create();
        ASSERT_NE (plugin, nullptr);
        playFoundationOnly (*plugin);
        plugin->prepareToPlay (48000.0, 512);
        hosted::render (*plugin, 512, 512); // the sound's values reach the plug-in

        BlockChanges changes;
        for (const auto metadata : c.burst)
            changes.add (*plugin, metadata.getMessage(), 17);
        processWith (*plugin, changes, 512);

        std::vector<float> left;
        juce::AudioBuffer<float> buffer (2, 512);
        for (int block = 0; block < 40; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (c.noteChannel, 69, 0.8f), 0);
            plugin->processBlock (buffer, midi);
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }
        const double expected = 220.0 * std::pow (2.0, c.semitones / 12.0);
        EXPECT_NEAR (celvane::testing::strongestFrequency (left, 9600, 9600, 60.0, 600.0, 48000.0), expected, 0.8);
    }
}

TEST (Vst3Host, ALearnedControllerMovesTheParameterTheHostSees)
{
    // The learned controller travels in the session; the audio thread moves only the sound, and the
    // host hears of the new value from the plug-in's message thread.
    CelvaneProcessor reference;
    auto settings = reference.controllers.settings();
    settings.learned[(size_t) reference.controllers.indexOf ("cutoff")] = 21;
    reference.controllers.apply (settings);
    juce::MemoryBlock session;
    reference.getStateInformation (session);

    auto plugin = host().create();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    restoreComponentChunk (*plugin, session);
    auto* cutoff = hosted::named (*plugin, reference.parameters.getParameter ("cutoff")->getName (128));
    ASSERT_NE (cutoff, nullptr);
    juce::AudioBuffer<float> buffer (2, 512);
    for (int value : { 0, 127 }) // passes the dial wherever it stands
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, value), 0);
        plugin->processBlock (buffer, midi);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_NEAR (cutoff->getValue(), 1.0f, 1.0e-4f);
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

TEST (Vst3Host, DamagedComponentChunksLeaveTheInstanceAsItWas)
{
    // The framework's wrapper trusted the size stored before its marker and read outside the chunk
    // (the build patches it); the instrument's own part is checked whole before anything changes.
    auto source = host().create();
    ASSERT_NE (source, nullptr);
    randomise (*source, 5);
    const auto good = componentChunk (*source);
    ASSERT_GT (good.getSize(), markerBytes + 16);
    ASSERT_EQ (std::memcmp (static_cast<const char*> (good.getData()) + good.getSize() - markerBytes, privateDataMarker, markerBytes), 0);

    struct Case
    {
        std::string what;
        juce::MemoryBlock chunk;
    };
    std::vector<Case> cases;
    const auto damagedFolder = juce::File (CELVANE_TEST_DATA).getChildFile ("damaged");
    for (const char* name : { "wrapper-private-data-short.vst3chunk", "wrapper-private-data-size-ffffffff.vst3chunk",
                              "duplicated-parameter-nan.vst3chunk", "private-data-properties-1e8.vst3chunk" })
    {
        juce::MemoryBlock chunk;
        EXPECT_TRUE (damagedFolder.getChildFile (name).loadFileAsData (chunk)) << name;
        cases.push_back ({ name, chunk });
    }
    // The largest size that fits leaves no room for the zero word; one more reaches before the chunk.
    const std::uint64_t oneTooLarge = good.getSize() - markerBytes - 16 + 1;
    const std::uint64_t sizes[] = { 0xffffffffull, 1ull << 63, ~0ull, good.getSize(), oneTooLarge };
    for (auto size : sizes)
        cases.push_back ({ "own chunk, private size " + std::to_string (size), withPrivateDataSize (good, size) });
    for (std::uint64_t size : { 1ull, 8ull, 1000ull })
    {
        juce::MemoryBlock alone (16, true);
        alone.append (privateDataMarker, markerBytes);
        cases.push_back ({ "trailer alone, private size " + std::to_string (size), withPrivateDataSize (alone, size) });
    }

    // Private data that lies inside the chunk but claims more than it holds: the framework's reader
    // looped once per claimed item after its input had run out, reserved every claimed child, or
    // recursed once per nested tree. The rest of the chunk is the intact state, which must not apply.
    const int claims[] = { 100000000, std::numeric_limits<int>::max() };
    for (int claim : claims)
    {
        const auto n = std::to_string (claim);
        cases.push_back ({ n + " properties claimed", withPrivateData (good, PrivateData().text ("T").count (claim).block()) });
        cases.push_back ({ n + " children claimed", withPrivateData (good, PrivateData().text ("T").count (0).count (claim).block()) });
        cases.push_back ({ "array of " + n + " claimed", withPrivateData (good, PrivateData().text (privateDataMarker).count (1)
                                                                                  .text ("Bypass").count (6).byte (7).count (claim).block()) });
        cases.push_back ({ "binary of " + n + " bytes claimed", withPrivateData (good, PrivateData().text (privateDataMarker).count (1)
                                                                                     .text ("Bypass").count (claim).byte (8).block()) });
    }
    cases.push_back ({ "200000 nested trees", withPrivateData (good, nestedTrees (200000)) });
    cases.push_back ({ "type without its end", withPrivateData (good, PrivateData().byte ('T').byte ('T').block()) });
    cases.push_back ({ "count of five bytes", withPrivateData (good, PrivateData().text ("T").byte (5).count (0).count (0).block()) });

    auto plugin = host().create();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    randomise (*plugin, 9);
    const auto before = stateOf (*plugin);
    for (const auto& c : cases)
    {
        const auto ms = millisecondsOf ([&] { restoreComponentChunk (*plugin, c.chunk); });
        std::cout << "[ restore  ] " << c.what << " (" << c.chunk.getSize() << " bytes): " << ms << " ms" << std::endl;
        EXPECT_LT (ms, hangGuardMs) << c.what;
        EXPECT_EQ (stateOf (*plugin), before) << c.what;
        render (*plugin, 4096, 512, 0);
    }

    // The same path applies an intact chunk, so an unchanged instance above means a refusal.
    const auto ms = millisecondsOf ([&] { restoreComponentChunk (*plugin, good); });
    std::cout << "[ restore  ] intact chunk (" << good.getSize() << " bytes): " << ms << " ms" << std::endl;
    EXPECT_EQ (componentChunk (*plugin), good);
}

TEST (Vst3Host, TheLongestTuningTextRestoresWholeAndHostileOnesAreRefusedAsFast)
{
    // The longest scale text the instrument takes, its line breaks written as character references:
    // the framework's parser copied the whole text again for each of them.
    juce::MemoryBlock longest;
    ASSERT_TRUE (juce::File (CELVANE_TEST_DATA).getChildFile ("tuning/longest-scale-state.vst3chunk").loadFileAsData (longest));
    const auto scaleOf = [] (const juce::MemoryBlock& chunk) {
        const auto xml = celvane::xml::fromBinary (chunk.getData(), (int) chunk.getSize(), 1024);
        const auto* tuning = xml != nullptr ? xml->getChildByName ("TUNING") : nullptr;
        return tuning != nullptr ? tuning->getStringAttribute ("scale") : juce::String();
    };
    const auto scale = scaleOf (longest);
    ASSERT_EQ (scale.length(), 262144);

    auto plugin = host().create();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    auto ms = millisecondsOf ([&] { restoreComponentChunk (*plugin, longest); });
    std::cout << "[ restore  ] longest tuning text (" << longest.getSize() << " bytes): " << ms << " ms" << std::endl;
    EXPECT_LT (ms, hangGuardMs);
    const auto saved = componentChunk (*plugin);
    EXPECT_EQ (scaleOf (saved), scale) << "restored whole, and written again the same";

    auto second = host().create();
    ASSERT_NE (second, nullptr);
    ms = millisecondsOf ([&] { restoreComponentChunk (*second, saved); });
    std::cout << "[ restore  ] the same, as written again: " << ms << " ms" << std::endl;
    EXPECT_EQ (componentChunk (*second), saved);

    // Larger texts of the kind, which grew with their square: one just past what a state can hold,
    // refused by its size, and one within it that is read in one pass and then refused whole.
    const auto before = stateOf (*plugin);
    for (const int lineBreaks : { 1 << 20, 2 << 20 })
    {
        auto xml = celvane::xml::fromBinary (longest.getData(), (int) longest.getSize(), 1024);
        ASSERT_NE (xml, nullptr);
        xml->getChildByName ("TUNING")->setAttribute ("scale", scale + juce::String::repeatedString ("\n", lineBreaks));
        juce::MemoryBlock hostile;
        juce::AudioProcessor::copyXmlToBinary (*xml, hostile);
        ms = millisecondsOf ([&] { restoreComponentChunk (*plugin, hostile); });
        std::cout << "[ restore  ] " << lineBreaks << " more line breaks (" << hostile.getSize() << " bytes): " << ms << " ms" << std::endl;
        EXPECT_LT (ms, hangGuardMs);
        EXPECT_EQ (stateOf (*plugin), before);
    }
}

TEST (Vst3Host, PrivateDataOfEveryKindTheFrameworkWritesIsAccepted)
{
    // The check in front of the framework's reader must refuse only damage: private data holding
    // every kind of value, and a child, as a later framework might write, restores the whole chunk.
    auto source = host().create();
    ASSERT_NE (source, nullptr);
    randomise (*source, 5);
    const auto good = componentChunk (*source);

    juce::ValueTree privateData (privateDataMarker);
    privateData.setProperty ("Bypass", true, nullptr);
    privateData.setProperty ("whole", 7, nullptr);
    privateData.setProperty ("wide", (juce::int64) 1 << 40, nullptr);
    privateData.setProperty ("real", 0.25, nullptr);
    privateData.setProperty ("name", "Session", nullptr);
    privateData.setProperty ("list", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.0 } }, nullptr);
    privateData.setProperty ("blob", juce::MemoryBlock ("\0\1\2", 3), nullptr);
    privateData.appendChild (juce::ValueTree ("Later"), nullptr);
    juce::MemoryOutputStream written;
    privateData.writeToStream (written);

    auto plugin = host().create();
    ASSERT_NE (plugin, nullptr);
    restoreComponentChunk (*plugin, withPrivateData (good, written.getMemoryBlock()));
    EXPECT_EQ (instrumentPart (componentChunk (*plugin)), instrumentPart (good));
    ASSERT_NE (plugin->getBypassParameter(), nullptr);
    EXPECT_GT (plugin->getBypassParameter()->getValue(), 0.5f);
}
