#include "Engine.h"

#include <algorithm>

namespace celvane
{
Engine::Engine() = default;
void Engine::prepare (double, const SoundValues&, float) {}
void Engine::parameters (const SoundValues&, float) {}
void Engine::reset() {}
void Engine::noteOn (int, int, float, int, unsigned long long) {}
void Engine::releaseTrigger (int, int, unsigned long long) {}
void Engine::controller (int, int, int) {}
void Engine::bend (int, int) {}
void Engine::pressure (int, float) {}
theory::KeySet Engine::soundingKeys() const { return {}; }
int Engine::voicesInUse() const { return 0; }
void Engine::render (float* left, float* right, int numSamples)
{
    std::fill (left, left + numSamples, 0.0f);
    std::fill (right, right + numSamples, 0.0f);
}
} // namespace celvane
