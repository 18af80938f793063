// The component chunk a host stores in its project and hands back to IComponent::setState, given to the
// built VST3 through JUCE's VST3 hosting: the framework's wrapper and the instrument must both take any
// bytes without reading outside them, and the instance must keep playing finite audio.
#include "FuzzSupport.h"

namespace
{
struct Fixture
{
    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;

    Fixture()
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, CELVANE_VST3_PATH);
        juce::String error;
        if (! types.isEmpty())
            plugin = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
        if (plugin == nullptr)
            __builtin_trap(); // the plug-in did not load: nothing would be tested
        plugin->prepareToPlay (48000.0, 512);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    fuzzing::initialiseJuceOnce();
    auto& plugin = *fuzzing::persistent<Fixture>().plugin;

    // JUCE's hosting keeps the component chunk base64 under "IComponent" and passes it on unchanged.
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (juce::MemoryBlock (data, size).toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    plugin.setStateInformation (block.getData(), (int) block.getSize());

    fuzzing::playFinite (plugin);
    return 0;
}
