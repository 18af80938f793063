// The framework's runtime for the benchmarks: started once, on first use, and kept to the end of the
// process, so every benchmark file shares one and the shutdown order is right.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace bench
{
inline void ensureJuce()
{
    struct Runtime
    {
        // The list of objects deleted at shutdown must exist before the runtime is complete:
        // otherwise the list dies first and the runtime's shutdown walks freed memory at exit.
        Runtime()
        {
            struct First : juce::DeletedAtShutdown
            {
            };
            delete new First();
        }

        juce::ScopedJuceInitialiser_GUI juce;
    };
    static Runtime runtime;
}
} // namespace bench
