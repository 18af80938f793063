// The host-facing processor: parameters, block processing, MIDI routing, meters and state.
// The sound, harmony and sequencer models it owns do the musical work.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include <juce_audio_processors/juce_audio_processors.h>

#include "../content/UserSounds.h"
#include "../engine/Engine.h"
#include "../harmony/ChordQueue.h"
#include "../harmony/Harmony.h"
#include "../sequence/Sequence.h"
#include "../tuning/Table.h"
#include "ControllerMap.h"
#include "PlayState.h"
#include "SessionTuning.h"
#include "../parameters/Specs.h"

class CelvaneProcessor : public juce::AudioProcessor
{
public:
    CelvaneProcessor();
    ~CelvaneProcessor() override;

    /** The whole parameter list in host order: sound, harmony, sequencer, echo clock, orbit depth. */
    static juce::AudioProcessorValueTreeState::ParameterLayout layout();
    /** A parameter's unit as the window shows it, also for the few whose table gives none. */
    static juce::String unitOf (const juce::RangedAudioParameter& parameter);

    const juce::String getName() const override { return "Celvane"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Session"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The fifty current sound values in table order; plain atomic loads, any thread. */
    celvane::SoundValues readValues() const;

    /** Handles one short MIDI message from source 0 (host and on-screen keys), 1 (pads) or 2 (sequencer).
        Audio thread only. */
    void event (const juce::MidiMessage& message, int source);

    // Sound operations and stored state. Message thread.

    /** Sets the sound's name, factory index and trim in one step and raises soundRevision. */
    void title (const juce::String& name, int factory, float trim);
    /** A copy of the current sound's name. */
    juce::String soundName() const;
    /** Whether the sound values differ from those the current sound was loaded or saved with. The
        mark travels in host states and comparison slots, so a restored edited sound stays marked. */
    bool edited() const;
    /** The fingerprint of the values the current sound was loaded with, and its setter (for undo). */
    std::uint64_t origin() const noexcept { return soundOrigin.load(); }
    void setOrigin (std::uint64_t fingerprint) noexcept { soundOrigin.store (fingerprint); }
    /** The fingerprint of the current sound values (the output level left out, as loading keeps it). */
    std::uint64_t fingerprint() const;
    /** Loads factory sound index (the output level stays); an invalid index does nothing. */
    void factory (int index);
    /** Loads a different factory sound at random. */
    void inspire();
    /** Moves a few timbre and motion values by a related random amount. */
    void evolve();
    /** Applies the sound part of a block written by getStateInformation; bad blocks are ignored. */
    void restoreSound (const juce::MemoryBlock& state);
    /** The tree that the host session stores. */
    juce::ValueTree snapshot();
    /** Applies a stored tree after checking all of it; full for a host session, else a sound file. */
    bool restore (juce::ValueTree state, bool full, const juce::String& name);
    /** The user sound folder (see userData::soundsFolder). */
    static juce::File library();
    /** Factory sound index as the hosts' preset lists carry it: the host state of a new instance on that
        sound, marked so that applying it sets all parameters but keeps the session's own settings (MIDI
        handling, tuning, window size) as they are. */
    static juce::MemoryBlock factoryPreset (int index);
    /** A library sound file as the hosts' preset lists carry it: the host state of a new instance
        that opened the file, marked as a preset like the factory's (applying it keeps the session's
        own settings); empty when the file does not open. */
    static juce::MemoryBlock userPreset (const juce::File& soundFile);
    /** Saves the sound (with chords and pattern) as a ".clv" file, with the details the user gave. */
    bool writePatch (const juce::File& file, const celvane::userSounds::Details& details = {});
    /** Opens a ".clv" file; the output level stays and the sound counts as a user sound. */
    bool readPatch (const juce::File& file);

    /** A copy of the session's tuning (the scale and keyboard-map texts and names). Message thread. */
    celvane::SessionTuning tuning() const;
    /** Makes next the session's tuning once both its texts read and hands its table to the audio
        thread; false with a one-line reason, and nothing changes, when one is refused. MIDI tuning
        messages retune live on top of it until the next change. Message thread. */
    bool retune (const celvane::SessionTuning& next, juce::String& reason);

    /** The session's play settings (voice mode, glide, voice count, velocity curve, A4). Any thread. */
    celvane::PlaySettings playSettings() const noexcept;
    /** Makes settings (bounded first) the session's; the audio thread plays them from its next block.
        Message thread. */
    void setPlay (const celvane::PlaySettings& settings);
    std::atomic<int> playRevision { 0 }; // raised by every change of the play settings (odd while one is written)

    /** The engine's orbit phase 0..1 for the flight pad's satellite; an atomic load, any thread. */
    float orbitPhase() const noexcept { return engine.orbitDisplay.load (std::memory_order_relaxed); }

    /** Samples rendered since the last prepareToPlay or reset. Audio thread (or tests). */
    std::uint64_t renderedSamples() const noexcept { return sampleClock; }

    /** Key-index offsets of the pad and sequencer note sources. */
    static constexpr int padKeyOffset = 128;
    static constexpr int sequenceKeyOffset = 136;
    static constexpr int numKeyIndices = 264;

    enum Source : int { hostSource = 0, padSource = 1, sequenceSource = 2 };

    juce::AudioProcessorValueTreeState parameters;
    juce::MidiKeyboardState keyboardState;

    std::atomic<std::uint64_t> soundingKeys[2] {};
    std::atomic<int> editorWidth { 1120 };
    static constexpr int stepsPage = 5;
    std::atomic<int> editorPage { stepsPage }; // the page the window last showed; a new instance opens on Steps
    std::atomic<float> peakLeft { 0.0f }, peakRight { 0.0f };
    std::atomic<int> activeVoices { 0 };
    std::atomic<int> soundRevision { 0 };
    std::atomic<double> tempoBpm { 96.0 };
    std::atomic<int> tuningRevision { 0 }; // raised by every retune
    std::atomic<std::uint64_t> silentKeys[2] {}; // keys the session's tuning leaves unmapped, as in soundingKeys

    std::atomic<float> trimDb { 0.0f };
    std::atomic<std::uint64_t> soundOrigin { 0 };
    std::atomic<int> factoryIndex { 0 };

    celvane::Harmony harmony;
    juce::MidiKeyboardState padState;
    celvane::Sequence sequence;
    /** MPE zones, bend ranges and learned controllers; its settings are stored with the session. */
    celvane::ControllerMap controllers;

private:
    struct KeyCounter
    {
        std::uint64_t onCount = 0;
        std::uint64_t offCount = 0;
    };

    void renderUntil (juce::AudioBuffer<float>& buffer, int& done, int target);
    void startNote (int channel, int note, float velocity, int keyIndex, unsigned long long noteId, int source);
    /** Hands the engine the play settings when they changed and no change is being written. Audio thread. */
    void takePlaySettings() noexcept;
    void clearKeys() noexcept;
    const juce::AudioPlayHead::PositionInfo* fetchPosition (juce::AudioPlayHead::PositionInfo& storage);
    float synchronisedEchoMs (const juce::AudioPlayHead::PositionInfo* position);

    static void raisePeak (std::atomic<float>& peak, float value) noexcept;

    std::array<std::array<KeyCounter, numKeyIndices>, 16> keyTable {};
    std::uint64_t sampleClock = 0;
    double sampleRate = 48000.0;

    std::array<std::atomic<float>*, celvane::numSoundValues> soundValuePointers {};
    std::atomic<float>* echoSyncValue = nullptr;
    std::atomic<float>* sequenceClockValue = nullptr;
    std::atomic<float>* sequenceTempoValue = nullptr;

    void setAsGesture (juce::RangedAudioParameter& parameter, float value);
    /** True when every parameter has exactly one "PARAM" child of its id and the only other children are
        at most one of each session setting this version knows ("EXPRESSION", "TUNING", "PLAY"). */
    bool holdsEachParameterOnce (const juce::ValueTree& state);

    juce::CriticalSection stateLock;
    juce::String currentSoundName; // guarded by stateLock
    celvane::SessionTuning sessionTuning; // guarded by stateLock

    // The play settings, field by field: the message thread writes them, each block reads them.
    std::atomic<int> playVoiceMode { 0 }, playGlideMode { 0 }, playVoices { celvane::PlaySettings::mostVoices };
    std::atomic<int> playCurve { (int) celvane::PlaySettings::VelocityCurve::linear }, playFixedVelocity { 100 };
    std::atomic<float> playGlideSeconds { 0.0f }, playA4Hz { celvane::PlaySettings::defaultA4Hz };
    int playedRevision = -1; // the revision the engine plays; audio thread only

    // The session's table reaches the audio thread through the exchange; MIDI tuning messages then
    // change the audio thread's own copy in place.
    tuning::TableExchange tuningExchange;
    tuning::Table liveTuning = tuning::equalTable();

    celvane::Engine engine;
    celvane::ChordQueue pendingChords;
    juce::MidiBuffer padBuffer, sequenceBuffer;
    juce::MidiBuffer shortEvents, longEvents; // the host's block split when it holds system-exclusive data
    std::array<std::array<float, 256>, 2> monoScratch {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CelvaneProcessor)
};
