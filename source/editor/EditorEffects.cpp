// The "Space" page's effect preset menus: one per module of the selected pair. A chosen preset writes
// its values as a user's gestures; the menus show the preset the current values lie on, or "Custom".
#include "Editor.h"

#include "../content/Effects.h"
#include "../processor/CelvaneProcessor.h"

namespace
{
constexpr int presetsPerModule = 8;

// Half a dial step and a little more, so float rounding of a stored value still lies on its preset.
float tolerance (int row) { return 0.51f * celvane::specs[(size_t) row].interval + 0.00001f; }

bool setsEchoClock (const celvane::EffectModule& module) { return module.firstParam == celvane::sound::echo; }

int echoDivision (CelvaneProcessor& processor)
{
    return (int) processor.parameters.getRawParameterValue (celvane::echoClock::id)->load();
}
} // namespace

int CelvaneEditor::matchingPreset (int moduleIndex, const celvane::SoundValues& values, int division)
{
    const auto& module = celvane::effects[(size_t) moduleIndex];
    for (int p = 0; p < presetsPerModule; ++p)
    {
        const auto& preset = module.presets[(size_t) p];
        bool matches = ! setsEchoClock (module) || preset.division == division;
        for (int k = 0; matches && k < module.count; ++k)
        {
            const int row = module.firstParam + k;
            matches = std::abs (values[(size_t) row] - preset.values[(size_t) k]) <= tolerance (row);
        }
        if (matches)
            return p;
    }
    return -1;
}

juce::String CelvaneEditor::echoText (int division, double bpm)
{
    if (division == celvane::echoClock::free)
        return {};
    // The right echo tap follows at three quarters of the left one.
    const double left = celvane::echoClock::synchronisedMs (juce::jlimit (0, celvane::echoClock::numTimes - 1, division), bpm);
    return juce::String (bpm, 1) + " BPM    L " + juce::String (left, 1) + " ms    R " + juce::String (0.75 * left, 1) + " ms";
}

void CelvaneEditor::rebuildEffects()
{
    for (size_t slot = 0; slot < effectMenus.size(); ++slot)
    {
        auto& menu = effectMenus[slot];
        const auto& module = celvane::effects[(size_t) (2 * spaceModule) + slot];
        menu.clear (juce::dontSendNotification);
        menu.setName (juce::String (module.name) + " presets");
        menu.setTitle (menu.getName());
        menu.setTooltip ("Choose a preset for " + juce::String (module.name));
        menu.setTextWhenNothingSelected ("Custom");
        for (int k = 0; k < presetsPerModule; ++k)
            menu.addItem (module.presets[(size_t) k].name, k + 1);
        menu.onChange = [this, slot] { applyPreset ((int) slot); };
    }
    syncEffects();
}

void CelvaneEditor::applyPreset (int slot)
{
    const int id = effectMenus[(size_t) slot].getSelectedId();
    if (id < 1 || id > presetsPerModule)
        return;
    const auto& module = celvane::effects[(size_t) (2 * spaceModule + slot)];
    const auto& preset = module.presets[(size_t) (id - 1)];
    const EditHistory::Edit edit (history);
    for (int k = 0; k < module.count; ++k)
    {
        auto* parameter = processor.parameters.getParameter (celvane::specs[(size_t) (module.firstParam + k)].id);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (preset.values[(size_t) k]));
        parameter->endChangeGesture();
    }
    // Free-running presets switch a synchronised echo back to its milliseconds.
    if (setsEchoClock (module))
        processor.sequence.set (celvane::echoClock::id, (float) preset.division);
    syncEffects();
}

void CelvaneEditor::syncEffects()
{
    // Only the rows of the two shown modules are read.
    celvane::SoundValues values {};
    for (size_t slot = 0; slot < effectMenus.size(); ++slot)
    {
        const auto& module = celvane::effects[(size_t) (2 * spaceModule) + slot];
        for (int k = 0; k < module.count; ++k)
        {
            const auto row = (size_t) (module.firstParam + k);
            values[row] = processor.parameters.getRawParameterValue (celvane::specs[row].id)->load();
        }
    }
    const int division = echoDivision (processor);
    for (size_t slot = 0; slot < effectMenus.size(); ++slot)
    {
        const int preset = matchingPreset (2 * spaceModule + (int) slot, values, division);
        effectMenus[slot].setSelectedId (preset + 1, juce::dontSendNotification);
    }

    if (spaceModule != 0)
        return;
    // A synchronised echo ignores its millisecond setting.
    dials[(size_t) celvane::sound::echoTime].slider.setEnabled (division == celvane::echoClock::free);
    echoInfo.setText (echoText (division, processor.tempoBpm.load()), juce::dontSendNotification);
}
