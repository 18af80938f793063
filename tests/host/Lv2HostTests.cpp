// The built LV2 bundle, loaded through JUCE's LV2 hosting (lilv) as a Linux DAW loads it: found by its
// fixed URI wherever the bundle lies, with the instrument's parameters, playing, and its state
// carried from one instance into another.
#include <gtest/gtest.h>

#include <cstdlib>

#include <juce_audio_processors/juce_audio_processors.h>

#include "HostedPlugin.h"
#include "processor/CelvaneProcessor.h"

namespace
{
using hosted::uri;

hosted::Lv2Host& host() { return hosted::lv2(); }
} // namespace

TEST (Lv2Host, BundleIsFoundByItsFixedUri)
{
    EXPECT_TRUE (host().found.contains (uri)) << host().found.joinIntoString (", ");
    ASSERT_EQ (host().types.size(), 1);
    const auto& description = *host().types[0];
    EXPECT_EQ (description.name, "Celvane");
    EXPECT_EQ (description.manufacturerName, "Yelvo Audio");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST (Lv2Host, ParametersKeepTheirNamesAndDefaults)
{
    auto plugin = host().create();
    ASSERT_NE (plugin, nullptr);
    CelvaneProcessor reference;
    const auto& own = reference.getParameters();
    ASSERT_EQ (own.size(), 250);
    // The bundle lists its parameters as a set, so hosts show them in their own order; and LV2 knows
    // no skew, so hosts see the default as a linear position in the parameter's range.
    for (auto* parameter : own)
    {
        const auto name = parameter->getName (128);
        auto* hosted = hosted::named (*plugin, name);
        ASSERT_NE (hosted, nullptr) << name;
        const auto& range = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getNormalisableRange();
        const auto ownDefault = range.convertFrom0to1 (parameter->getDefaultValue());
        const auto hostedDefault = range.start + hosted->getDefaultValue() * (range.end - range.start);
        EXPECT_NEAR (hostedDefault, ownDefault, 1.0e-4f * (range.end - range.start)) << name;
    }
}

TEST (Lv2Host, NotesSoundAtSeveralBlockSizes)
{
    auto plugin = host().create (44100.0, 1024);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, 1024);
    for (int block : { 1, 64, 1024 })
        EXPECT_GT (hosted::render (*plugin, 8192, block, 100), 0.0f) << "block " << block;
    plugin->releaseResources();
}

TEST (Lv2Host, StateSavedByOneInstanceRestoresInAnother)
{
    auto first = host().create();
    auto second = host().create();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    hosted::expectStateTravels (*first, *second, false);
}
