// How the session's MIDI reaches the instrument beyond notes: expressive (MPE) zones, pitch-bend ranges
// set by parameter-number messages, and controllers learned by the window's controls. It hands the engine
// plain numbers (a manager channel and a bend range per channel) and moves learned parameters itself.
// A learned controller writes the parameter's raw value on the audio thread, taking no lock, so the sound
// follows from the next block; a message-thread timer then tells the parameter, the host and the window.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

namespace celvane
{
class Engine;

/** The session's settings of the MIDI handling, as the host state stores them. */
struct ExpressionSettings
{
    enum class Mpe : int { off = 0, on = 1, follow = 2 };

    static constexpr int maxParameters = 512;
    static constexpr int defaultMemberBendRange = 48;
    static constexpr int defaultBendRange = 2;
    static constexpr int largestBendRange = 96;

    Mpe mpe = Mpe::follow;
    int memberBendRange = defaultMemberBendRange; // semitones of a zone's member channels
    int bendRange = defaultBendRange;             // semitones of every other channel, managers included
    std::array<std::int8_t, maxParameters> learned = filled(); // controller per parameter (host order), -1 none

    bool isDefault() const;

private:
    static std::array<std::int8_t, maxParameters> filled();
};

class ControllerMap : private juce::Timer, private juce::AudioProcessorParameter::Listener
{
public:
    /** Takes the state's parameters in host order; message thread, before any audio. */
    explicit ControllerMap (juce::AudioProcessorValueTreeState& state);
    ~ControllerMap() override;

    /** Whether a learned control may take controller number (0..127): not the bank selects, the
        parameter-number and data-entry controllers, nor the channel-mode messages 120..127. */
    static bool learnable (int controller) noexcept;

    // Message thread.

    ExpressionSettings settings() const;
    /** Takes stored settings whole (a restore); any waiting learn is cancelled. */
    void apply (const ExpressionSettings& settings);
    void setMpe (ExpressionSettings::Mpe mode);
    void setBendRanges (int memberSemitones, int otherSemitones);
    /** The next learnable controller that arrives takes parameter index; -1 cancels. */
    void learn (int parameterIndex);
    /** The parameter waiting for a controller, or -1. Any thread. */
    int learning() const noexcept { return learningTarget.load (std::memory_order_relaxed); }
    void forget (int parameterIndex);
    /** The controller parameter index answers to, or -1. Any thread. */
    int learnedController (int parameterIndex) const noexcept;
    int numParameters() const noexcept { return (int) parameters.size(); }
    /** Host-order index of the parameter with this id, or -1. */
    int indexOf (const juce::String& parameterId) const;
    juce::String idOf (int parameterIndex) const;
    /** Hands the values learned controllers gave their parameters on the audio thread to the parameters
        themselves (without a change gesture), so the host, the window and saved sessions see them.
        Message thread: the timer calls it about 30 times a second, and never where no message loop runs. */
    void handOver();

    // Audio thread.

    /** Once per block before its events: takes changed settings and pushes the channels' routing into the engine. */
    void beginBlock (Engine& engine) noexcept;
    /** One controller message (channel 0..15, value 0..127). True when it was taken here (a learn, a learned
        control, a parameter-number message, a slide); otherwise the engine gives it its fixed meaning. */
    bool controller (int channel, int number, int value, Engine& engine) noexcept;
    /** Whether an expressive zone is active now (MPE switched on, or a controller's zone followed), as the
        audio thread last set the routing; for displays. Any thread. */
    bool expressive() const noexcept { return zonesActive.load (std::memory_order_relaxed); }
    /** The zone manager of channel, or -1 outside every zone (for tests and displays). */
    int managerOf (int channel) const noexcept;
    /** The live bend range of channel in semitones. */
    float bendRangeOf (int channel) const noexcept { return ranges[(size_t) channel]; }

private:
    void parameterNumber (int channel, Engine& engine) noexcept;
    void setBendRange (int channel, float semitones, Engine& engine) noexcept;
    void configureZone (int channel, int members, Engine& engine) noexcept;
    void resetRanges() noexcept;
    void pushRouting (Engine& engine) noexcept;
    void rebuildLookup() noexcept;
    void drive (int controller, float value) noexcept;
    bool isMember (int channel) const noexcept;
    bool inZone (int channel) const noexcept;
    void timerCallback() override { handOver(); }
    void parameterValueChanged (int parameterIndex, float) override;
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorValueTreeState& state;
    std::vector<juce::RangedAudioParameter*> parameters;
    std::vector<std::atomic<float>*> rawValues; // the plain values the engine reads, one per parameter
    // The normalised value a learned controller set and the parameter has not been told yet, or -1.
    std::array<std::atomic<float>, ExpressionSettings::maxParameters> pending {};
    std::atomic<unsigned> handOvers { 0 }; // odd while the message thread hands a value over

    // Shared settings: written by the message thread (and a learn on the audio thread), read by both.
    std::atomic<int> mpeMode { (int) ExpressionSettings::Mpe::follow };
    std::atomic<int> memberRange { ExpressionSettings::defaultMemberBendRange };
    std::atomic<int> otherRange { ExpressionSettings::defaultBendRange };
    std::array<std::atomic<int>, ExpressionSettings::maxParameters> learned {};
    std::atomic<int> learningTarget { -1 };
    std::atomic<unsigned> settingsRevision { 0 }, mapRevision { 0 };
    std::atomic<bool> zonesActive { false };

    // Audio thread only.
    unsigned seenSettings = ~0u, seenMap = ~0u;
    ExpressionSettings::Mpe mode = ExpressionSettings::Mpe::follow;
    bool zonesReceived = false;        // a configuration message arrived; kept through resets
    int lowerMembers = 0, upperMembers = 0; // as the configuration messages set them
    std::array<float, 16> ranges {};
    std::array<int, 16> selectedMsb {}, selectedLsb {}, dataMsb {};
    // Learned parameters grouped by controller: those of controller c are byController[firstOf[c] .. firstOf[c + 1]).
    std::array<std::int16_t, ExpressionSettings::maxParameters> byController {};
    std::array<std::int16_t, 129> firstOf {};
    std::array<std::int8_t, ExpressionSettings::maxParameters> controllerOf {};
    std::array<bool, ExpressionSettings::maxParameters> engaged {};
    std::array<float, ExpressionSettings::maxParameters> lastSet {};
    std::array<float, 128> lastValue {};
};
} // namespace celvane
