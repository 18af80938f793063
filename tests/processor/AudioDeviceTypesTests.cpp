// The standalone application's audio systems: JACK beside ALSA, where JACK's library is opened only
// when asked for, so looking for JACK devices without a JACK server (or library) finds none instead
// of failing.
#include <gtest/gtest.h>

#include <juce_audio_devices/juce_audio_devices.h>

TEST (AudioDeviceTypes, JackIsOfferedBesideAlsaAndScansWithoutAServer)
{
    juce::AudioDeviceManager manager;
    juce::StringArray names;
    for (auto* type : manager.getAvailableDeviceTypes())
        names.add (type->getTypeName());
    EXPECT_TRUE (names.contains ("ALSA")) << names.joinIntoString (", ");
    ASSERT_TRUE (names.contains ("JACK")) << names.joinIntoString (", ");

    std::unique_ptr<juce::AudioIODeviceType> jack (juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    ASSERT_NE (jack, nullptr);
    jack->scanForDevices();
    for (const auto& name : jack->getDeviceNames (false))
        EXPECT_FALSE (name.isEmpty());
}
