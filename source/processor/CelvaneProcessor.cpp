/*
 * Turns host, pad and sequencer events into timed calls on the engine and fills the host's audio
 * buffer from it. Each block first takes over parameters, play settings and tuning, then merges
 * the three event streams by time, rendering up to an event before handling it, so a change lands
 * on its own sample. Notes pass through the harmony and either start at once or wait in
 * pendingChords, whose times are counted on sampleClock. Per-channel key counters pair each
 * note-off with its note-on. Atomics carry levels, sounding keys, tempo and play settings between
 * threads.
 */
#include "CelvaneProcessor.h"

#include "../editor/Editor.h"
#include "../tuning/MidiTuning.h"

#include <cmath>

namespace
{
constexpr int stateVersionHintSound = 1;
// Differs from the other hint because this parameter joined the list later; JUCE uses the hint to
// keep the order of existing parameters stable in Audio Unit hosts.
constexpr int stateVersionHintOrbit = 4;
// This and the next two sizes are reserved ahead of playback, so filling the MIDI buffers within
// them needs no heap allocation on the audio thread.
constexpr int padBufferBytes = 4096;
constexpr int sequenceBufferBytes = 32768;
constexpr int hostCopyBytes = 32768; // room for a bulk tuning dump and far more around it

// The range works in the parameter's own unit, so the raw values read later need no conversion
// before they reach the engine.
std::unique_ptr<juce::AudioParameterFloat> makeSoundParameter (const celvane::Spec& spec, int versionHint)
{
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { spec.id, versionHint }, spec.name,
        juce::NormalisableRange<float> (spec.minimum, spec.maximum, spec.interval, spec.skew),
        spec.defaultValue, juce::AudioParameterFloatAttributes().withLabel (spec.unit));
}

/** A short message that carries every byte its status asks for: a truncated one would leave the
    message's missing data bytes undefined. */
bool isWhole (const juce::uint8* data, int numBytes)
{
    // The count is tested first, so data[0] is never read from an empty message. A note-on status
    // 0x90 asks for three bytes, so two are refused, while channel pressure 0xD0 passes with two.
    // A first byte below 0x80 is no status and is refused too.
    return numBytes >= 1 && data[0] >= 0x80 && numBytes >= juce::MidiMessage::getMessageLengthFromFirstByte (data[0]);
}

// Channel messages have at most three bytes, so anything longer counts as long.
bool holdsLongMessage (const juce::MidiBuffer& buffer)
{
    for (const auto metadata : buffer)
        if (metadata.numBytes > 3)
            return true;
    return false;
}

int truncated (const std::atomic<float>* value)
{
    // Raw choice parameters hold their index as a float, so the cast gives back the chosen row.
    return (int) value->load (std::memory_order_relaxed);
}
} // namespace

CelvaneProcessor::CelvaneProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Celvane", layout()),
      harmony (parameters),
      sequence (parameters),
      controllers (parameters)
{
    // Looks each id up once, so the audio thread reads through pointers without string searches.
    // The pointers belong to parameters and are valid only as long as it lives.
    for (size_t i = 0; i < celvane::specs.size(); ++i)
        soundValuePointers[i] = parameters.getRawParameterValue (celvane::specs[i].id);
    echoSyncValue = parameters.getRawParameterValue (celvane::echoClock::id);
    sequenceClockValue = parameters.getRawParameterValue ("seqClock");
    sequenceTempoValue = parameters.getRawParameterValue ("seqTempo");

    // Usable before the host's first prepareToPlay (the engine starts prepared at 48 kHz too):
    // some hosts render, or restore, before it.
    padBuffer.ensureSize (padBufferBytes);
    sequenceBuffer.ensureSize (sequenceBufferBytes);
    shortEvents.ensureSize (hostCopyBytes);
    longEvents.ensureSize (hostCopyBytes);
    factory (0);
    // The output follows the input by the saturation stage's fixed delay at every setting; hosts align it.
    setLatencySamples (celvane::Engine::latencySamples);
}

CelvaneProcessor::~CelvaneProcessor() = default;

// Prefers the parameter's own label and falls back on the id for two sequencer parameters that
// need a unit here; others without a label get an empty string.
juce::String CelvaneProcessor::unitOf (const juce::RangedAudioParameter& parameter)
{
    if (parameter.getLabel().isNotEmpty())
        return parameter.getLabel();
    const auto id = parameter.getParameterID();
    if (id == "seqTempo")
        return "BPM";
    if (id == "seqSwing")
        return "%";
    return {};
}

juce::AudioProcessorValueTreeState::ParameterLayout CelvaneProcessor::layout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout result;

    // Stops one row short, which works because orbitDepth is the last index. A sound added after
    // it would need its own place in this method.
    for (int i = 0; i < celvane::sound::orbitDepth; ++i)
        result.add (makeSoundParameter (celvane::specs[(size_t) i], stateVersionHintSound));

    celvane::Harmony::layout (result);
    celvane::Sequence::layout (result);

    // The choice index is used directly as a row of times, and the default 0 is Free.
    juce::StringArray divisions;
    for (const auto& time : celvane::echoClock::times)
        divisions.add (time.label);
    result.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { celvane::echoClock::id, stateVersionHintSound }, "Echo clock division", divisions, 0));

    // Added in a later version, so it sits last in the host's list whatever its place in the sound table.
    result.add (makeSoundParameter (celvane::specs[celvane::sound::orbitDepth], stateVersionHintOrbit));
    return result;
}

// Accepts mono as well as stereo because renderUntil() can mix the engine's two channels into one.
bool CelvaneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();
    const bool noInput = input.isDisabled() || input.size() == 0;
    return noInput && (output == juce::AudioChannelSet::stereo() || output == juce::AudioChannelSet::mono());
}

// Each value is loaded on its own, so a block may see one parameter already changed and another
// not yet.
celvane::SoundValues CelvaneProcessor::readValues() const
{
    celvane::SoundValues values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = soundValuePointers[i]->load (std::memory_order_relaxed);
    return values;
}

// Returns the note counters to zero, so ids start again at 1. Both callers also empty
// pendingChords and reset or prepare the engine, so no older note is left to share an id with a
// new one.
void CelvaneProcessor::clearKeys() noexcept
{
    for (auto& row : keyTable)
        row.fill ({});
    soundingKeys[0].store (0);
    soundingKeys[1].store (0);
    peakLeft.store (0.0f);
    peakRight.store (0.0f);
    activeVoices.store (0);
}

void CelvaneProcessor::prepareToPlay (double newSampleRate, int)
{
    // The engine never runs below 8 kHz; keep the processor's clock on the same footing so strum
    // and sequencer timings match what the engine plays.
    sampleRate = std::isfinite (newSampleRate) ? juce::jmax (newSampleRate, 8000.0) : 48000.0;
    // Waiting tones are timed on sampleClock, so they must go when the clock returns to 0.
    pendingChords.clear();
    sampleClock = 0;
    sequence.reset();
    engine.prepare (sampleRate, readValues(), trimDb.load());
    keyboardState.reset();
    padState.reset();
    padBuffer.ensureSize (padBufferBytes);
    sequenceBuffer.ensureSize (sequenceBufferBytes);
    clearKeys();
}

// Silences and rewinds everything but keeps the sample rate and the buffers from prepareToPlay().
void CelvaneProcessor::reset()
{
    engine.reset();
    pendingChords.clear();
    sampleClock = 0;
    sequence.reset();
    keyboardState.reset();
    padState.reset();
    clearKeys();
}

// Asks the host only when something will use the answer. The result is null or points into the
// caller's storage, so it must not outlive it.
const juce::AudioPlayHead::PositionInfo* CelvaneProcessor::fetchPosition (juce::AudioPlayHead::PositionInfo& storage)
{
    const int clock = truncated (sequenceClockValue);
    const int sync = truncated (echoSyncValue);
    const bool sequencerNeedsHost = clock == 2;
    // With the sequencer on its own clock (1), a synchronised echo follows that internal tempo
    // too, so the host is not asked.
    const bool echoNeedsHost = clock == 0 && sync != 0;
    if (! (sequencerNeedsHost || echoNeedsHost))
        return nullptr;

    auto* host = getPlayHead();
    if (host == nullptr)
        return nullptr;

    if (auto position = host->getPosition())
    {
        storage = *position;
        return &storage;
    }
    return nullptr;
}

// Tempo comes from the host if it gives one, otherwise from seqTempo. A host tempo of zero, below
// zero or not finite also falls back, which keeps the division in echoClock valid.
float CelvaneProcessor::synchronisedEchoMs (const juce::AudioPlayHead::PositionInfo* position)
{
    const auto internalTempo = (double) sequenceTempoValue->load (std::memory_order_relaxed);
    double bpm = internalTempo;
    if (position != nullptr)
        if (auto hostBpm = position->getBpm())
            bpm = *hostBpm;
    if (! (std::isfinite (bpm) && bpm > 0.0))
        bpm = internalTempo;

    // Kept for getTailLengthSeconds(), which has no play position of its own.
    tempoBpm.store (bpm, std::memory_order_relaxed);
    return celvane::echoClock::synchronisedMs (truncated (echoSyncValue), bpm);
}

double CelvaneProcessor::getTailLengthSeconds() const
{
    return celvane::echoClock::tailSeconds (truncated (echoSyncValue), tempoBpm.load (std::memory_order_relaxed));
}

void CelvaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();

    const int n = buffer.getNumSamples();
    if (buffer.getNumChannels() == 0 || n <= 0)
        return;

    // The keyboard state makes a juce::MidiMessage of every event it reads, and one of a system-exclusive
    // message longer than eight bytes takes the heap: a block holding one gives the keyboard state only
    // the short events. The long ones then go first at their sample, so a tuning message reaches the
    // notes that share its sample.
    juce::MidiBuffer* hostEvents = &midiMessages;
    if (holdsLongMessage (midiMessages))
    {
        longEvents.clear();
        shortEvents.clear();
        for (const auto metadata : midiMessages)
            (metadata.numBytes > 3 ? longEvents : shortEvents).addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);
        keyboardState.processNextMidiBuffer (shortEvents, 0, n, true);
        // Events added at an equal position go behind those already there, which puts the long
        // ones first. shortEvents also holds the on-screen keyboard's notes by now, so the merge
        // must follow the keyboard state; -1 takes all events.
        longEvents.addEvents (shortEvents, 0, -1, 0);
        hostEvents = &longEvents;
    }
    else
    {
        keyboardState.processNextMidiBuffer (midiMessages, 0, n, true);
    }
    // Starts empty, so the pad state only adds its own presses to it.
    padBuffer.clear();
    padState.processNextMidiBuffer (padBuffer, 0, n, true);

    juce::AudioPlayHead::PositionInfo positionStorage;
    const auto* position = fetchPosition (positionStorage);
    sequence.generate (sequenceBuffer, n, sampleRate, position);

    auto values = readValues();
    // Only this block's copy is replaced; the echoTime parameter keeps its value for when the
    // clock returns to Free.
    if (truncated (echoSyncValue) != 0)
        values[celvane::sound::echoTime] = synchronisedEchoMs (position);
    engine.parameters (values, trimDb.load (std::memory_order_relaxed));
    takePlaySettings();
    controllers.beginBlock (engine);
    if (tuningExchange.fetch (liveTuning))
        engine.tune (liveTuning.hz);

    // Time-ordered merge of the three sources; on equal positions host, then pads, then sequencer.
    const juce::MidiBuffer* sources[] = { hostEvents, &padBuffer, &sequenceBuffer };
    juce::MidiBufferIterator positions[] = { hostEvents->begin(), padBuffer.begin(), sequenceBuffer.begin() };
    int done = 0;
    for (;;)
    {
        int chosen = -1;
        int chosenPosition = 0;
        for (int s = 0; s < 3; ++s)
        {
            if (positions[s] == sources[s]->end())
                continue;
            const int samplePosition = (*positions[s]).samplePosition;
            // Strictly earlier is what keeps the source order on ties: with host and pads both at
            // 64, 64 < 64 fails and the host stays chosen.
            if (chosen < 0 || samplePosition < chosenPosition)
            {
                chosen = s;
                chosenPosition = samplePosition;
            }
        }
        if (chosen < 0)
            break;

        const auto metadata = *positions[chosen];
        // Advances before the event is handled, since two branches below leave with continue and
        // would otherwise meet the same event forever.
        ++positions[chosen];
        if (tuning::isMidiTuning (metadata.data, metadata.numBytes))
        {
            // A tuning message retunes from its own sample on; notes before it keep the old tuning.
            renderUntil (buffer, done, chosenPosition);
            tuning::applyMidiTuning (metadata.data, metadata.numBytes, liveTuning);
            engine.tune (liveTuning.hz);
            continue;
        }
        // Must follow the tuning test, since tuning messages are longer than three bytes. Other
        // long or incomplete messages are skipped without splitting the render.
        if (metadata.numBytes > 3 || ! isWhole (metadata.data, metadata.numBytes))
            continue;

        renderUntil (buffer, done, chosenPosition);
        const juce::MidiMessage message (metadata.data, metadata.numBytes, (double) chosenPosition);
        event (message, chosen);
    }
    // Renders what follows the last event, or the whole block if there was none.
    renderUntil (buffer, done, n);

    const auto keys = engine.soundingKeys();
    soundingKeys[0].exchange (keys.words[0]);
    soundingKeys[1].exchange (keys.words[1]);
    midiMessages.clear();
    activeVoices.store (engine.voicesInUse(), std::memory_order_relaxed);

    if (! buffer.hasBeenCleared())
    {
        raisePeak (peakLeft, buffer.getMagnitude (0, 0, n));
        raisePeak (peakRight, buffer.getMagnitude (buffer.getNumChannels() > 1 ? 1 : 0, 0, n));
    }
}

// Raises the peak without a lock. A failed exchange reloads current, so the loop ends once the
// stored peak is at least value; a concurrent larger peak is never overwritten by a smaller one.
void CelvaneProcessor::raisePeak (std::atomic<float>& peak, float value) noexcept
{
    auto current = peak.load (std::memory_order_relaxed);
    while (value > current && ! peak.compare_exchange_weak (current, value, std::memory_order_relaxed))
    {
    }
}

void CelvaneProcessor::renderUntil (juce::AudioBuffer<float>& buffer, int& done, int target)
{
    const int n = buffer.getNumSamples();
    // A target behind done renders nothing, and one past the block stops at its end.
    target = juce::jlimit (done, n, target);
    while (done < target)
    {
        // Splits the stretch where a strummed tone falls due: with 512 samples to go and a tone
        // due after 100, it renders 100, starts the tone and renders 412. The step must not exceed
        // the remaining count passed in.
        const auto step = (int) pendingChords.samplesUntilDue ((std::int64_t) sampleClock, target - done);
        if (step <= 0)
        {
            pendingChords.startDue ((std::int64_t) sampleClock, engine);
            continue;
        }

        if (buffer.getNumChannels() >= 2)
        {
            engine.render (buffer.getWritePointer (0, done), buffer.getWritePointer (1, done), step);
        }
        else
        {
            auto* mono = buffer.getWritePointer (0, done);
            // The engine writes two channels, so mono goes through a scratch pair in pieces that
            // fit it. Halving the sum keeps equal channels at their level: 0.8 and 0.8 give 0.8.
            for (int offset = 0; offset < step;)
            {
                const int piece = juce::jmin (step - offset, (int) monoScratch[0].size());
                engine.render (monoScratch[0].data(), monoScratch[1].data(), piece);
                for (int i = 0; i < piece; ++i)
                    mono[offset + i] = (monoScratch[0][(size_t) i] + monoScratch[1][(size_t) i]) * 0.5f;
                offset += piece;
            }
        }
        done += step;
        // Moves in step with done, so chord tones keep their timing across block borders.
        sampleClock += (std::uint64_t) step;
    }
}

void CelvaneProcessor::event (const juce::MidiMessage& message, int source)
{
    // JUCE counts channels from 1 and gives 0 for messages without one, which becomes -1 and is
    // dropped.
    const int channel = message.getChannel() - 1;
    if (channel < 0 || channel > 15)
        return;

    if (message.isNoteOnOrOff())
    {
        const int note = message.getNoteNumber();
        // The offsets keep one note from different sources apart, so letting go of a pad does not
        // release the same note held on the keyboard.
        const int keyIndex = note + (source == padSource ? padKeyOffset : source == sequenceSource ? sequenceKeyOffset : 0);
        if (keyIndex < 0 || keyIndex >= numKeyIndices)
            return;
        auto& counter = keyTable[(size_t) channel][(size_t) keyIndex];

        if (message.isNoteOn())
        {
            if (source == hostSource)
                sequence.captureInput (note, message.getVelocity());
            const auto noteId = ++counter.onCount;
            startNote (channel, note, message.getFloatVelocity(), keyIndex, noteId, source);
            return;
        }

        // Note-offs release the oldest open note first: after two note-ons with ids 1 and 2, the
        // first note-off ends 1 and the second ends 2. A further one finds the counts equal and is
        // ignored.
        if (counter.offCount >= counter.onCount)
            return;
        const auto id = ++counter.offCount;
        // Tones still waiting are removed before the release, or they would start after their key
        // is up and have no note-off left to end them.
        pendingChords.removeNote (channel, keyIndex, id);
        engine.releaseTrigger (channel, keyIndex, id);
        return;
    }

    if (message.isController())
    {
        const int number = message.getControllerNumber();
        if (controllers.controller (channel, number, message.getControllerValue(), engine))
            return;
        engine.controller (channel, number, message.getControllerValue());
        // 123 is all notes off and 120 all sound off. Zeroed counters make later note-offs for
        // those notes count as surplus, and waiting chord tones on the channel are dropped.
        if (number == 123 || number == 120)
        {
            keyTable[(size_t) channel].fill ({});
            pendingChords.removeChannel (channel);
        }
        return;
    }

    if (message.isPitchWheel())
        engine.bend (channel, message.getPitchWheelValue());
    else if (message.isChannelPressure())
        engine.pressure (channel, (float) message.getChannelPressureValue() / 127.0f);
}

celvane::PlaySettings CelvaneProcessor::playSettings() const noexcept
{
    celvane::PlaySettings s;
    s.voiceMode = (celvane::PlaySettings::VoiceMode) playVoiceMode.load (std::memory_order_relaxed);
    s.glideSeconds = playGlideSeconds.load (std::memory_order_relaxed);
    s.glideMode = (celvane::PlaySettings::GlideMode) playGlideMode.load (std::memory_order_relaxed);
    s.voices = playVoices.load (std::memory_order_relaxed);
    s.velocityCurve = (celvane::PlaySettings::VelocityCurve) playCurve.load (std::memory_order_relaxed);
    s.fixedVelocity = playFixedVelocity.load (std::memory_order_relaxed);
    s.a4Hz = playA4Hz.load (std::memory_order_relaxed);
    return s;
}

// Bounds the settings before comparing, so an out-of-range request that ends at the current values
// writes nothing. The revision scheme expects one writer at a time.
void CelvaneProcessor::setPlay (const celvane::PlaySettings& given)
{
    const auto s = given.bounded();
    if (s == playSettings())
        return;
    // Odd while the fields are written, so the audio thread never plays half of a change.
    playRevision.fetch_add (1);
    playVoiceMode.store ((int) s.voiceMode);
    playGlideSeconds.store (s.glideSeconds);
    playGlideMode.store ((int) s.glideMode);
    playVoices.store (s.voices);
    playCurve.store ((int) s.velocityCurve);
    playFixedVelocity.store (s.fixedVelocity);
    playA4Hz.store (s.a4Hz);
    playRevision.fetch_add (1);
}

// Takes a whole set of settings without waiting. If the revision is 5, a write is under way; if it
// was 4 before the copy and 6 after, the copy may be mixed. Either way the old settings play on
// until a later block.
void CelvaneProcessor::takePlaySettings() noexcept
{
    const int revision = playRevision.load (std::memory_order_acquire);
    if (revision == playedRevision || revision % 2 != 0)
        return; // unchanged, or being written: the next block takes it
    const auto s = playSettings();
    // Keeps the field reads ahead of the second revision check, without which that check would
    // prove nothing.
    std::atomic_thread_fence (std::memory_order_acquire);
    if (playRevision.load (std::memory_order_relaxed) != revision)
        return;
    engine.play (s);
    playedRevision = revision;
}

void CelvaneProcessor::startNote (int channel, int note, float velocity, int keyIndex, unsigned long long noteId, int source)
{
    // Only a pad passes its number as the second argument; other sources pass -1.
    auto keys = harmony.notes (note, source == padSource ? note : -1);
    // One voice plays a chord's top tone: the melody a chord is usually voiced under.
    if (engine.playing().monophonic() && keys.size() > 1)
    {
        int top = 127;
        while (top > 0 && ! keys.has (top))
            --top;
        keys = {};
        keys.set (top, true);
    }
    if (keys.size() == 1)
    {
        engine.noteOn (channel, keys.lowest(), velocity, keyIndex, noteId);
        return;
    }

    float gaps[celvane::ChordQueue::numGaps] {};
    // Slot 0 holds the gap before tone 2 and slot 6 the one before tone 8. A tone without a gap
    // parameter keeps 0.
    for (int tone = 2; tone <= 8; ++tone)
        if (const auto* gap = harmony.gap (tone))
            gaps[tone - 2] = gap->load (std::memory_order_relaxed);

    // renderUntil() has already reached this event, so sampleClock is its exact sample and the
    // chord is timed from there.
    pendingChords.strum (keys, gaps, sampleRate, (std::int64_t) sampleClock,
                         { channel, keyIndex, noteId, velocity }, engine);
}

juce::AudioProcessorEditor* CelvaneProcessor::createEditor()
{
    // The caller takes ownership of the new editor, which keeps a reference to this processor.
    return new CelvaneEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new CelvaneProcessor();
}
