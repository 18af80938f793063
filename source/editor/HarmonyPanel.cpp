#include "HarmonyPanel.h"

#include "../processor/CelvaneProcessor.h"

HarmonyPanel::HarmonyPanel (CelvaneProcessor& owner) : processor (owner)
{
    setName ("Chords");
}

HarmonyPanel::~HarmonyPanel()
{
    releasePads();
}

// Inert until the panel is built: no pads can sound from it yet.
void HarmonyPanel::refresh() {}
void HarmonyPanel::releasePads() {}
