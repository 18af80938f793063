// Ten minutes of music through eight instances of the built VST3 at once, as fast as the machine
// goes: random notes, chords and strums, the sequencer on a host transport that loops and jumps,
// sound changes through saved states, and session saves and restores between blocks. Memory must not
// grow after warm-up; the figures are printed for the record.
#include <gtest/gtest.h>

#include <fstream>

#include <juce_audio_processors/juce_audio_processors.h>

#include "content/Bank.h"
#include "processor/CelvaneProcessor.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int numInstances = 8;

// Returns the number after the first line that starts with field, in kB as the kernel writes it.
// The field must include its colon, since parsing starts right after it; atol skips the padding
// and stops at the unit. Gives -1 when no line matches or the file cannot be opened.
long residentKilobytes (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (field, 0) == 0)
            return std::atol (line.c_str() + std::strlen (field));
    return -1;
}

// The host clock of one instance. The test changes the fields between blocks on the thread that
// also calls processBlock, so they need no locking.
struct Transport : juce::AudioPlayHead
{
    double beats = 0.0;
    double bpm = 124.0;
    bool playing = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (beats);
        info.setIsPlaying (playing);
        return info;
    }
};

// Text that is not a number reads as 0 and is raised to one second, which still gives 93 blocks, 9
// of them warm-up.
double soakSeconds()
{
    if (const char* text = std::getenv ("CELVANE_SOAK_SECONDS"))
        return juce::jmax (1.0, std::atof (text));
    return 600.0;
}
} // namespace

TEST (Soak, EightInstancesForTenMinutesWithoutGrowth)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, CELVANE_VST3_PATH);
    ASSERT_EQ (types.size(), 1);

    // Sound changes arrive as session states saved from factory sounds.
    std::vector<juce::MemoryBlock> sounds;
    {
        CelvaneProcessor source;
        // Takes every ninth factory sound: 0, 9, 18 and so on.
        for (int i = 0; i < (int) celvane::bank().size(); i += 9)
        {
            source.factory (i);
            source.getStateInformation (sounds.emplace_back());
        }
    }

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    // Sized once and never grown, because each plug-in is handed a pointer to its element.
    std::vector<Transport> transports (numInstances);
    for (int i = 0; i < numInstances; ++i)
    {
        juce::String error;
        instances.push_back (format.createInstanceFromDescription (*types[0], rate, blockSize, error));
        ASSERT_NE (instances.back(), nullptr) << error;
        auto& plugin = *instances.back();
        plugin.setPlayHead (&transports[(size_t) i]);
        plugin.prepareToPlay (rate, blockSize);
        auto& parameters = plugin.getParameters();
        // Host order: the harmony section follows the 49 sound parameters; the sequencer follows it.
        parameters[49]->setValueNotifyingHost (i % 2 == 0 ? 0.75f : 0.5f); // scale or fixed chords
        parameters[49 + 10]->setValueNotifyingHost (0.02f);                // a short strum gap
        parameters[49 + 33]->setValueNotifyingHost (1.0f);                 // sequencer on the host clock
    }

    // The fixed seed repeats the same sequence of choices from run to run.
    juce::Random random (2026);
    juce::AudioBuffer<float> buffer (2, blockSize);
    // At the default 600 s this is 56250 blocks, of which the first 5625, one minute of audio, are
    // warm-up.
    const auto totalBlocks = (long) (soakSeconds() * rate / blockSize);
    const auto warmUpBlocks = totalBlocks / 10;
    long residentAfterWarmUp = 0;
    bool finite = true;
    const auto started = juce::Time::getMillisecondCounterHiRes();

    for (long block = 0; block < totalBlocks; ++block)
    {
        if (block == warmUpBlocks)
            residentAfterWarmUp = residentKilobytes ("VmRSS:");

        for (int i = 0; i < numInstances; ++i)
        {
            auto& plugin = *instances[(size_t) i];
            auto& transport = transports[(size_t) i];

            juce::MidiBuffer midi;
            // Zero to three events per block, on keys 36 to 83. A note-off picks its own key, so
            // it may match no sounding note, and notes can be held over many blocks.
            for (int e = random.nextInt (4); --e >= 0;)
            {
                const int key = 36 + random.nextInt (48);
                const int at = random.nextInt (blockSize);
                if (random.nextBool())
                    midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) (30 + random.nextInt (97))), at);
                else
                    midi.addEvent (juce::MidiMessage::noteOff (1, key), at);
            }

            // All instances share this buffer, so the output has to be checked before the next one
            // overwrites it.
            plugin.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < blockSize; ++s)
                    finite = finite && std::isfinite (buffer.getSample (c, s)) && std::abs (buffer.getSample (c, s)) <= 0.98f;

            // Advances by one block's worth of beats: 512 * 124 / (60 * 48000), about 0.022.
            transport.beats += blockSize * transport.bpm / (60.0 * rate);
            // Jumps about once in 400 blocks, some 4.3 s of audio per instance, to a multiple of 8
            // beats from 0 to 120.
            if (random.nextInt (400) == 0)
                transport.beats = 8.0 * random.nextInt (16); // loop back or relocate
            if (random.nextInt (1500) == 0)
                transport.playing = ! transport.playing;

            // Between blocks, now and then, what users and hosts do.
            const int action = random.nextInt (3000);
            // Values 0 to 2 load another sound, about once in 1000 blocks per instance; 3 and 4
            // restore the instance's own state, about once in 1500.
            if (action < 3)
            {
                const auto& sound = sounds[(size_t) random.nextInt ((int) sounds.size())];
                plugin.setStateInformation (sound.getData(), (int) sound.getSize());
            }
            else if (action < 5)
            {
                juce::MemoryBlock session;
                plugin.getStateInformation (session);
                plugin.setStateInformation (session.getData(), (int) session.getSize());
            }
        }
    }

    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    // Computed from the blocks really run, as totalBlocks was rounded down.
    const auto audioSeconds = (double) totalBlocks * blockSize / rate;
    const auto residentAtEnd = residentKilobytes ("VmRSS:");
    // The peak covers the whole process since it started, including the set-up above.
    const auto peak = residentKilobytes ("VmHWM:");
    std::cout << "soak: " << audioSeconds << " s of audio through " << numInstances << " instances in " << seconds
              << " s: real-time factor with eight instances " << audioSeconds / seconds << "\n"
              << "soak: resident memory after warm-up " << residentAfterWarmUp << " kB, at the end " << residentAtEnd
              << " kB, peak " << peak << " kB" << std::endl;
    RecordProperty ("realTimeFactor", juce::String (audioSeconds / seconds).toStdString());
    RecordProperty ("peakKilobytes", (int) peak);

    EXPECT_TRUE (finite);
    // The 2 MB allowance is for all eight instances together, which are still alive at both
    // readings.
    EXPECT_LT (residentAtEnd - residentAfterWarmUp, 2048) << "memory grew after warm-up";
    for (auto& plugin : instances)
        plugin->releaseResources();
}
