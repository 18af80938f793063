// What a host sees of the instrument after changes it did not make itself: through JUCE's LV2 hosting
// (which learns an LV2 plug-in's parameters as Ardour and jalv do: the bundle's lv2:defaults, then the
// plug-in's own patch:Set messages) every one of the 250 parameters must show the instrument's value
// after a new instance, after factory presets and after a restored state; and each factory LV2 preset
// must play as its VST3 preset file does.
#include <gtest/gtest.h>

#include <map>

#include <juce_audio_processors/juce_audio_processors.h>

#include "HostedPlugin.h"
#include "content/Bank.h"
#include "processor/CelvaneProcessor.h"

namespace
{
/** The instrument's own values inside a hosted LV2 instance's state, by parameter id. */
std::map<juce::String, double> ownValues (juce::AudioPluginInstance& lv2Instance)
{
    juce::MemoryBlock saved;
    lv2Instance.getStateInformation (saved);
    const auto text = saved.toString();
    const auto encoded = text.fromFirstOccurrenceOf ("StateString>", false, false)
                             .fromFirstOccurrenceOf ("\"", false, false).trimCharactersAtStart ("\"")
                             .upToFirstOccurrenceOf ("\"", false, false);
    juce::MemoryBlock block;
    std::map<juce::String, double> values;
    if (encoded.isEmpty() || ! block.fromBase64Encoding (encoded))
        return values;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
        for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
            values[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");
    return values;
}

/** Every parameter whose value the host shows differs from the instrument's own; empty when all agree.
    The host's parameters span the declared range linearly. */
juce::String disagreements (juce::AudioPluginInstance& plugin)
{
    static CelvaneProcessor reference;
    const auto own = ownValues (plugin);
    if (own.empty())
        return "no instrument state";
    juce::StringArray found;
    for (auto* parameter : reference.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto id = ranged->getParameterID();
        auto* shown = hosted::named (plugin, ranged->getName (128));
        const auto it = own.find (id);
        if (shown == nullptr || it == own.end())
        {
            found.add (id + " missing");
            continue;
        }
        const auto& range = ranged->getNormalisableRange();
        const auto hostValue = range.start + (double) shown->getValue() * (range.end - range.start);
        if (std::abs (hostValue - it->second) > 1.0e-4 * (range.end - range.start))
            found.add (id + " host " + juce::String (hostValue) + " own " + juce::String (it->second));
    }
    return juce::String (found.size()) + " differ: " + found.joinIntoString ("; ");
}

constexpr const char* allAgree = "0 differ: ";

/** Renders one second of silence, then a chord for a second and a half with a second of release. */
juce::AudioBuffer<float> play (juce::AudioPluginInstance& plugin)
{
    constexpr int block = 512, rate = 48000;
    const int total = rate * 7 / 2;
    juce::AudioBuffer<float> out (2, total), buffer (juce::jmax (2, plugin.getTotalNumOutputChannels()), block);
    for (int start = 0; start < total; start += block)
    {
        const int length = juce::jmin (block, total - start);
        buffer.setSize (buffer.getNumChannels(), length, false, false, true);
        buffer.clear();
        juce::MidiBuffer midi;
        for (int note : { 48, 55, 64 })
        {
            if (rate >= start && rate < start + length)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), rate - start);
            if (5 * rate / 2 >= start && 5 * rate / 2 < start + length)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 5 * rate / 2 - start);
        }
        plugin.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, start, buffer, c, 0, length);
    }
    return out;
}

/** The residual of b against a, in dB of a's energy. */
double residualDb (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    double signal = 0.0, difference = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            signal += (double) a.getSample (c, i) * a.getSample (c, i);
            const auto d = (double) a.getSample (c, i) - b.getSample (c, i);
            difference += d * d;
        }
    return 10.0 * std::log10 ((difference + 1.0e-30) / (signal + 1.0e-30));
}

int programNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        if (plugin.getProgramName (i) == name)
            return i;
    return -1;
}

std::unique_ptr<juce::AudioPluginInstance> vst3Instance()
{
    static juce::VST3PluginFormat format;
    static juce::OwnedArray<juce::PluginDescription> types;
    if (types.isEmpty())
        format.findAllTypesForFile (types, CELVANE_VST3_PATH);
    return hosted::instantiate (format, types, 48000.0, 512);
}

bool loadPresetFile (juce::AudioPluginInstance& vst3, const juce::File& file)
{
    juce::MemoryBlock preset;
    if (! file.loadFileAsData (preset))
        return false;
    struct Visitor : juce::ExtensionsVisitor
    {
        const juce::MemoryBlock& preset;
        bool loaded = false;
        explicit Visitor (const juce::MemoryBlock& p) : preset (p) {}
        void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (preset); }
    } visitor (preset);
    vst3.getExtensions (visitor);
    return visitor.loaded;
}

// Sounds whose values lie far from the table's defaults, of different families.
const char* const someSounds[] = { "Tin Lantern", "First Ignition", "Amalthea Dust", "Night Meridian", "Blue Opal" };
} // namespace

TEST (Lv2HostView, EveryParameterShowsTheInstrumentsValue)
{
    auto plugin = hosted::lv2().create();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    // A new instance plays factory sound 0, which is not the table's defaults.
    hosted::render (*plugin, 512, 512);
    EXPECT_EQ (disagreements (*plugin), allAgree) << "new instance";

    juce::MemoryBlock saved;
    for (const auto* name : someSounds)
    {
        const int program = programNamed (*plugin, name);
        ASSERT_GE (program, 0) << name;
        plugin->setCurrentProgram (program);
        hosted::render (*plugin, 512, 512);
        EXPECT_EQ (disagreements (*plugin), allAgree) << name;
        if (saved.isEmpty())
            plugin->getStateInformation (saved);
    }

    // A session restored into a new instance: the host sees the session's values, not sound 0's.
    auto restored = hosted::lv2().create();
    ASSERT_NE (restored, nullptr);
    restored->prepareToPlay (48000.0, 512);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    hosted::render (*restored, 512, 512);
    EXPECT_EQ (disagreements (*restored), allAgree) << "restored state";

    // A knob the session learned, turned on a MIDI controller: the instrument moves the parameter
    // itself (its hand-over runs on its own message thread), and the host must follow.
    CelvaneProcessor session;
    session.factory (3);
    auto settings = session.controllers.settings();
    const auto cutoff = session.parameters.getParameter ("cutoff")->getParameterIndex();
    settings.learned[(size_t) cutoff] = 20;
    session.controllers.apply (settings);
    juce::MemoryBlock sessionBlock, hostState;
    session.getStateInformation (sessionBlock);
    restored->getStateInformation (hostState);
    const auto text = hostState.toString();
    const auto encoded = text.fromFirstOccurrenceOf ("StateString>", false, false)
                             .fromFirstOccurrenceOf ("\"", false, false).trimCharactersAtStart ("\"")
                             .upToFirstOccurrenceOf ("\"", false, false);
    ASSERT_TRUE (encoded.isNotEmpty());
    const auto learnedSession = text.replace (encoded, sessionBlock.toBase64Encoding());
    restored->setStateInformation (learnedSession.toRawUTF8(), (int) learnedSession.getNumBytesAsUTF8());
    hosted::render (*restored, 512, 512);
    EXPECT_EQ (disagreements (*restored), allAgree) << "learned session";

    const auto before = ownValues (*restored)["cutoff"];
    juce::AudioBuffer<float> buffer (2, 512);
    for (int value = 0; value < 128; ++value) // a full turn, so the knob is picked up on the way
    {
        juce::MidiBuffer turn;
        turn.addEvent (juce::MidiMessage::controllerEvent (1, 20, value), 0);
        restored->processBlock (buffer, turn);
    }
    for (int wait = 0; wait < 50 && ownValues (*restored)["cutoff"] == before; ++wait)
    {
        juce::Thread::sleep (20);
        hosted::render (*restored, 512, 512);
    }
    hosted::render (*restored, 512, 512);
    EXPECT_NE (ownValues (*restored)["cutoff"], before) << "the controller did not reach the knob";
    EXPECT_EQ (disagreements (*restored), allAgree) << "after a learned controller";
}

TEST (Lv2HostView, FactoryPresetsPlayAsTheirVst3Files)
{
    const auto& sounds = celvane::bank();
    for (const auto* name : someSounds)
    {
        const auto family = std::find_if (sounds.begin(), sounds.end(), [name] (const auto& s) { return s.name == name; });
        ASSERT_NE (family, sounds.end()) << name;

        auto lv2 = hosted::lv2().create();
        auto vst3 = vst3Instance();
        ASSERT_TRUE (lv2 != nullptr && vst3 != nullptr);
        lv2->prepareToPlay (48000.0, 512);
        vst3->prepareToPlay (48000.0, 512);
        // Both have played a while, as in a session, before the preset is chosen.
        hosted::render (*lv2, 48000, 512, 0);
        hosted::render (*vst3, 48000, 512, 0);
        lv2->setCurrentProgram (programNamed (*lv2, name));
        ASSERT_TRUE (loadPresetFile (*vst3, juce::File (CELVANE_VST3_PRESETS).getChildFile (juce::String (name) + ".vstpreset"))) << name;

        // The host then writes back what it shows for every parameter, as its automation lanes and
        // generic controls do: a view that missed some of the preset's values would change the sound.
        // The VST3's notice that its values changed arrives through the message loop, after the call.
        hosted::render (*lv2, 512, 512);
        hosted::render (*vst3, 512, 512);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        for (auto* plugin : { lv2.get(), vst3.get() })
            for (const auto& parameterName : hosted::ownParameterNames())
                if (auto* shown = hosted::named (*plugin, parameterName))
                    shown->setValueNotifyingHost (shown->getValue());

        const auto fromLv2 = play (*lv2);
        const auto fromVst3 = play (*vst3);
        EXPECT_GT (fromVst3.getMagnitude (0, fromVst3.getNumSamples()), 0.01f) << name;
        EXPECT_LT (residualDb (fromVst3, fromLv2), -100.0) << name;
    }
}
