// Built into the Standalone application only: tells the window whether the application's audio device
// is open, and opens the application's own audio settings from the window's notice.
#include <memory>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "editor/AudioOutput.h"

namespace
{
bool outputOpen()
{
    auto* holder = juce::StandalonePluginHolder::getInstance();
    if (holder == nullptr)
        return true; // no window of the application yet: nothing to warn about
    auto* device = holder->deviceManager.getCurrentAudioDevice();
    return device != nullptr && device->isOpen() && ! device->getActiveOutputChannels().isZero();
}

void showSettings()
{
    if (auto* holder = juce::StandalonePluginHolder::getInstance())
        holder->showAudioSettingsDialog();
}

[[maybe_unused]] const bool provided = [] {
    celvane::audioOutput::provide ({ outputOpen, showSettings });
    return true;
}();
} // namespace
