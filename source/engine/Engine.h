// The synthesis engine: 24 voices, controller state, smoothed sound values and the effect chain.
// Placeholder interface: the full engine replaces the body.
#pragma once

#include "../processor/Specs.h"
#include "../theory/KeySet.h"

namespace celvane
{
class Engine
{
public:
    Engine();

    void prepare (double sampleRate, const SoundValues& values, float trimDb);
    void parameters (const SoundValues& values, float trimDb);
    void reset();

    void noteOn (int channel, int key, float velocity, int keyIndex, unsigned long long noteId);
    void releaseTrigger (int channel, int keyIndex, unsigned long long noteId);
    void controller (int channel, int number, int value);
    void bend (int channel, int value);
    void pressure (int channel, float value);

    theory::KeySet soundingKeys() const;
    int voicesInUse() const;

    void render (float* left, float* right, int numSamples);
};
} // namespace celvane
