// What the host tests do with any hosted instance of the built plug-in, whatever its format:
// play blocks with an optional note, and move a random setting from one instance to another.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/CelvaneProcessor.h"

namespace hosted
{
inline constexpr const char* uri = "https://yelvo.audio/plugins/celvane";

/** A new instance of the first scanned type, or nullptr (with the format's reason as a failure). */
inline std::unique_ptr<juce::AudioPluginInstance> instantiate (juce::AudioPluginFormat& format,
                                                               const juce::OwnedArray<juce::PluginDescription>& types,
                                                               double rate, int block)
{
    if (types.isEmpty())
        return nullptr;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], rate, block, error);
    EXPECT_TRUE (instance != nullptr) << error;
    return instance;
}

/** Renders numSamples in blocks of blockSize, with one note-on at sample noteAt (none if negative);
    every sample must be finite. Returns the peak. */
inline float render (juce::AudioPluginInstance& plugin, int numSamples, int blockSize, int noteAt = -1)
{
    float peak = 0.0f;
    juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumOutputChannels()), blockSize);
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int length = juce::jmin (blockSize, numSamples - start);
        buffer.setSize (buffer.getNumChannels(), length, false, false, true);
        juce::MidiBuffer midi;
        if (noteAt >= start && noteAt < start + length)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.9f), noteAt - start);
        plugin.processBlock (buffer, midi);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < length; ++i)
            {
                const auto sample = buffer.getSample (c, i);
                EXPECT_TRUE (std::isfinite (sample));
                peak = juce::jmax (peak, std::abs (sample));
            }
    }
    return peak;
}

/** The hosted instance's parameter with the name a host shows, or nullptr. Formats may add controls
    of their own (bypass, LV2's enable port) and need not keep the instrument's order. */
inline juce::AudioProcessorParameter* named (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (128) == name)
            return parameter;
    return nullptr;
}

/** The names hosts show for the instrument's own parameters, in its order. */
inline juce::StringArray ownParameterNames()
{
    CelvaneProcessor reference;
    juce::StringArray names;
    for (auto* parameter : reference.getParameters())
        names.add (parameter->getName (128));
    return names;
}

/** Sets every instrument parameter of first at random, moves its state into second and checks that
    second saves the same state. Where the format's host view shows the values the instrument snapped
    to (VST3), second must also show what first shows; LV2 hosts see only the values they sent. */
inline void expectStateTravels (juce::AudioPluginInstance& first, juce::AudioPluginInstance& second, bool compareShownValues)
{
    // LV2 carries parameter changes with the audio, so both instances play a block after each step.
    const auto settle = [] (juce::AudioPluginInstance& plugin) {
        plugin.prepareToPlay (48000.0, 512);
        render (plugin, 512, 512);
    };

    juce::MemoryBlock untouched;
    first.getStateInformation (untouched);

    juce::Random random (3);
    const auto names = ownParameterNames();
    for (const auto& name : names)
    {
        auto* parameter = named (first, name);
        ASSERT_NE (parameter, nullptr) << name;
        parameter->setValueNotifyingHost (random.nextFloat());
    }
    settle (first);

    juce::MemoryBlock state;
    first.getStateInformation (state);
    EXPECT_NE (state, untouched) << "the new values did not reach the instrument";
    second.setStateInformation (state.getData(), (int) state.getSize());
    settle (second);

    juce::MemoryBlock again, againFirst;
    second.getStateInformation (again);
    first.getStateInformation (againFirst);
    EXPECT_EQ (again, againFirst);

    if (! compareShownValues)
        return;

    // The instrument snaps values to their steps, so compare what it shows for them.
    for (const auto& name : names)
    {
        auto* original = named (first, name);
        auto* restored = named (second, name);
        ASSERT_NE (restored, nullptr) << name;
        EXPECT_EQ (restored->getText (restored->getValue(), 64), original->getText (original->getValue(), 64)) << name;
    }
}
/** The built LV2 bundle scanned once for the whole test program, with HOME pointed at an empty
    temporary folder meanwhile. */
struct Lv2Host
{
    juce::File home = juce::File::createTempFile ("home");
    std::unique_ptr<juce::LV2PluginFormat> format;
    juce::StringArray found;
    juce::OwnedArray<juce::PluginDescription> types;

    Lv2Host()
    {
        // Only the built bundle: an installed copy in the user's ~/.lv2 has the same URI.
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        format = std::make_unique<juce::LV2PluginFormat>();
        const auto folder = juce::File (CELVANE_LV2_PATH).getParentDirectory();
        found = format->searchPathsForPlugins (juce::FileSearchPath (folder.getFullPathName()), false, false);
        format->findAllTypesForFile (types, uri);
    }

    ~Lv2Host()
    {
        types.clear();
        format.reset();
        home.deleteRecursively();
    }

    std::unique_ptr<juce::AudioPluginInstance> create (double rate = 48000.0, int block = 512)
    {
        return hosted::instantiate (*format, types, rate, block);
    }
};

inline Lv2Host& lv2()
{
    static Lv2Host shared;
    return shared;
}

/** The instrument's own state inside a hosted VST3 instance's state: its component chunk begins
    with it. */
inline std::unique_ptr<juce::XmlElement> instrumentStateOfVst3 (juce::AudioPluginInstance& vst3Instance)
{
    juce::MemoryBlock state, chunk;
    vst3Instance.getStateInformation (state);
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            chunk.fromBase64Encoding (component->getAllSubText());
    return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
}
} // namespace hosted
