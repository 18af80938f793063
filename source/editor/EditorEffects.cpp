// The "Space" page's effect preset menus: one per module of the selected pair, and the echo times.
#include "Editor.h"

#include "../content/Effects.h"

void CelvaneEditor::rebuildEffects()
{
    for (size_t slot = 0; slot < effectMenus.size(); ++slot)
    {
        auto& menu = effectMenus[slot];
        const auto& module = celvane::effects[(size_t) (2 * spaceModule) + slot];
        menu.clear (juce::dontSendNotification);
        menu.setName (juce::String (module.name) + " presets");
        menu.setTooltip ("Choose a preset for " + juce::String (module.name));
        menu.setTextWhenNothingSelected ("Custom");
        for (int k = 0; k < (int) module.presets.size(); ++k)
            menu.addItem (module.presets[(size_t) k].name, k + 1);
    }
    syncEffects();
}

// Not built yet: recognising the preset the current values match, applying a chosen preset and the
// synchronised echo times. Until then both menus show "Custom" and the echo line stays empty.
void CelvaneEditor::syncEffects() {}
