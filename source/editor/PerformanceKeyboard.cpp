#include "PerformanceKeyboard.h"

#include "../processor/CelvaneProcessor.h"

PerformanceKeyboard::PerformanceKeyboard (CelvaneProcessor& owner)
    : juce::MidiKeyboardComponent (owner.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard),
      processor (owner)
{
}

// Inert until the scale marks are built.
void PerformanceKeyboard::refresh() {}
