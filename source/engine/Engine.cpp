// The engine's frame: lifecycle, the voice pool with its stealing rule, channel controllers and the
// chunked render loop with smoothing, idle skipping and tail bookkeeping. Voices and effects live beside it.
#include "Engine.h"

#include "Tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace celvane
{
namespace
{
    constexpr float smoothingSeconds = 0.018f;
    // A voice taken over by a new note fades out over this time, still sounding: short enough to free
    // it quickly, long enough that its fade is as smooth as an ordinary attack.
    constexpr float stealFadeSeconds = 0.005f;
    constexpr float minimumSampleRate = 8000.0f;
    constexpr float silenceThreshold = 0.0000001f;
    constexpr float minimumTailSeconds = 94.0f;
    constexpr float tailPerEchoMs = 0.075f; // seconds of tail per millisecond of echo time
    constexpr float decibelsPerDoubling = 6.0206f;
    constexpr float largestTrimDb = 30.0f;
    constexpr float defaultBendSemitones = 2.0f;
    constexpr float largestBendSemitones = 96.0f; // the widest range a pitch-bend sensitivity message may set
    // The echo lines hold 12 s; a synchronised echo may lie outside echoTime's own dial range.
    constexpr float shortestEchoMs = 1.0f, longestEchoMs = 12000.0f;

    /** A value entering the engine: inside its row's range (the echo time inside what the lines
        hold), and a value that is not a number keeps the one it replaces. Delay reads, table
        lookups and filters all rely on this. */
    float admitted (std::size_t index, float value, float previous) noexcept
    {
        if (! std::isfinite (value))
            return previous;
        if (index == (std::size_t) sound::echoTime)
            return std::clamp (value, shortestEchoMs, longestEchoMs);
        return std::clamp (value, specs[index].minimum, specs[index].maximum);
    }

    /** True when no sample of the chunk is infinite or not a number (all exponent bits set).
        Integer work only, so it vectorises and costs next to nothing. */
    bool allFinite (const float* left, const float* right, int n) noexcept
    {
        constexpr std::uint32_t exponentBits = 0x7f800000u;
        std::uint32_t worst = 0;
        for (int i = 0; i < n; ++i)
        {
            std::uint32_t l = 0, r = 0;
            std::memcpy (&l, left + i, sizeof (l));
            std::memcpy (&r, right + i, sizeof (r));
            worst = std::max (worst, std::max (l & exponentBits, r & exponentBits));
        }
        return worst != exponentBits;
    }
} // namespace

Engine::Engine()
{
    std::fill (std::begin (managers), std::end (managers), -1);
    std::fill (std::begin (bendRanges), std::end (bendRanges), defaultBendSemitones);
    for (int key = 0; key < (int) tunedFrequencies.size(); ++key)
        tunedFrequencies[(std::size_t) key] = 440.0f * std::exp2 ((float) (key - 69) / 12.0f);
    applyMasterTune();
    values = targetValues = defaultValues();
    prepare (48000.0, targetValues, 0.0f);
}

void Engine::prepare (double rate, const SoundValues& soundValues, float trimDb)
{
    (void) tables();
    useWideLanes (true);
    // A rate that is not a number would size every delay line from nothing; 48 kHz is the engine's own.
    if (! std::isfinite (rate))
        rate = 48000.0;
    sampleRate = rate > (double) minimumSampleRate ? (float) rate : minimumSampleRate;
    prepareEffects();

    for (int k = 1; k <= maxChunkSamples; ++k)
        smoothing[k - 1] = 1.0f - std::exp (-(float) k / (smoothingSeconds * sampleRate));

    admit (soundValues);
    if (tailSamples == 0)
        setEchoDelays (targetValues[sound::echoTime]);
    applyTrim (trimDb);

    values = targetValues;
    trimGain = trimGainTarget;
    stealFadeSamples = std::max (1, (int) std::lround (stealFadeSeconds * sampleRate));
    reset();
}

void Engine::admit (const SoundValues& soundValues) noexcept
{
    for (std::size_t i = 0; i < targetValues.size(); ++i)
        targetValues[i] = admitted (i, soundValues[i], targetValues[i]);
}

void Engine::parameters (const SoundValues& soundValues, float trimDb)
{
    admit (soundValues);
    // While nothing sounds a new echo time cannot glide audibly, so it is taken at once.
    if (tailSamples == 0)
    {
        values[sound::echoTime] = targetValues[sound::echoTime];
        setEchoDelays (targetValues[sound::echoTime]);
    }
    applyTrim (trimDb);
}

void Engine::applyTrim (float trimDb) noexcept
{
    // A trim that is not a number would poison the smoothed gain for good; it counts as no correction.
    const float db = std::isfinite (trimDb) ? std::clamp (trimDb, -largestTrimDb, largestTrimDb) : 0.0f;
    if (db != lastTrimDb)
    {
        lastTrimDb = db;
        trimGainTarget = std::exp2 (db / decibelsPerDoubling);
    }
}

void Engine::setEchoDelays (float echoTimeMs) noexcept
{
    echoDelayLeft = (double) echoTimeMs * (double) sampleRate * 0.001;
    echoDelayRight = 0.75 * echoDelayLeft; // the right tap follows at three quarters of the left
}

void Engine::reset()
{
    columnsCurrent = false;
    for (auto& v : voices)
        v = Voice {};
    for (auto& v : fadingVoices)
        v = Voice {};
    for (auto& channel : channels)
        channel = ChannelState {};
    clearEffects();
    orbitPhase = tidePhase = 0.0f;
    orbitDisplay.store (0.0f, std::memory_order_relaxed);
    tailSamples = silentSamples = 0;
    voiceSerial = 0;
    numHeldNotes = 0;
    lastKey = -1;
    setEchoDelays (values[sound::echoTime]);
    holdGlides();
}

void Engine::holdGlides() noexcept
{
    // Nothing glides until the next chunk has smoothed the values on.
    previousValues = values;
    previousTrimGain = trimGain;
    std::fill (std::begin (rampShape), std::end (rampShape), 1.0f);
    rampShapeLength = 0;
}

void Engine::recover() noexcept
{
    columnsCurrent = false;
    // Which memory holds the fault is unknown, so every one that feeds the output starts afresh:
    // the voices, their filters, every delay line and the hall. The channels keep what the host
    // last sent (a held pedal stays held), and the smoothed values restart from the admitted targets.
    for (auto& v : voices)
        v = Voice {};
    for (auto& v : fadingVoices)
        v = Voice {};
    numHeldNotes = 0;
    values = targetValues;
    trimGain = trimGainTarget;
    clearEffects();
    orbitPhase = tidePhase = 0.0f;
    tailSamples = silentSamples = 0;
    setEchoDelays (values[sound::echoTime]);
    holdGlides();
}

void Engine::noteOn (int channel, int key, float velocity, int keyIndex, unsigned long long noteId)
{
    jassert (channel >= 0 && channel < numChannels && key >= 0 && key < 128);
    if (! (keyFrequencies[(std::size_t) key] > 0.0f))
        return; // a key the tuning leaves unmapped
    velocity = playSettings.curved (velocity);
    if (playSettings.monophonic())
    {
        monoNoteOn (channel, key, velocity, keyIndex, noteId);
        return;
    }
    retireColumns();

    const int count = playSettings.voices;
    int chosen = -1;
    bool anyHeld = false;
    for (int i = 0; i < count; ++i)
    {
        anyHeld = anyHeld || (voices[i].active && voices[i].held);
        if (chosen < 0 && ! voices[i].active)
            chosen = i;
    }

    if (chosen < 0)
    {
        // Steal the quietest releasing voice, else the oldest; ties keep the earlier voice.
        chosen = 0;
        for (int i = 1; i < count; ++i)
        {
            const Voice& candidate = voices[i];
            const Voice& best = voices[chosen];
            if (candidate.releasing != best.releasing)
            {
                if (candidate.releasing)
                    chosen = i;
            }
            else if (candidate.releasing)
            {
                if (candidate.envelope * candidate.velocityGain < best.envelope * best.velocityGain)
                    chosen = i;
            }
            else if (candidate.serial < best.serial)
            {
                chosen = i;
            }
        }
    }

    // Each new voice glides from the last key played (in legato glide, only while a key is held).
    float fromHz = 0.0f;
    if (lastKey >= 0 && (playSettings.glideMode == PlaySettings::GlideMode::always || anyHeld))
        fromHz = keyFrequencies[(std::size_t) lastKey];
    start (voices[chosen], channel, key, velocity, keyIndex, noteId, fromHz);
}

void Engine::start (Voice& v, int channel, int key, float velocity, int keyIndex, unsigned long long noteId, float fromHz) noexcept
{
    retireColumns();
    if (v.active)
    {
        // The replaced voice goes on sounding while it fades out, so its sound ends without a corner. With
        // every fading place taken (eight steals within one fade), the one nearest its end gives way.
        Voice* place = &fadingVoices[0];
        for (auto& fading : fadingVoices)
            if (! fading.active || (place->active && fading.stealFadeLeft < place->stealFadeLeft))
                place = &fading;
        *place = v;
        place->held = place->sustained = place->expressionMoved = false;
        place->stealFadeLeft = stealFadeSamples;
    }
    v = Voice {};
    v.active = true;
    v.held = true;
    v.channel = channel;
    v.key = key;
    v.serial = ++voiceSerial;
    v.noteId = noteId;
    v.keyIndex = keyIndex;
    v.velocityGain = 0.84f * velocity + 0.16f;
    v.frequency = keyFrequencies[(std::size_t) key];
    glideFrom (v, fromHz);
    lastKey = key;
    // A note starts where its channel's controllers stand now: a bend, pressure or expression sent just
    // before it (in the same tick, too) is heard from its first sample instead of gliding in.
    v.controls = heard (channel);

    const float seedSum = (float) (v.serial % 97) * 0.167f + (float) key * 0.137f;
    v.seed = seedSum - std::floor (seedSum);
    v.noiseState = (std::uint32_t) key + (std::uint32_t) v.serial * 0x9E3779B9u;
    v.carrierPhaseA = v.seed;
    v.carrierPhaseB = v.seed * 0.73f;
    v.overtonePhase = 0.39f;
    v.partnerPhase = 0.17f;
    // A zone's member channel carries one note at a time: an older note still fading on it keeps the
    // expression it ended with instead of taking the new note's bend and slide.
    if (managers[channel] >= 0)
        for (auto& other : voices)
            if (&other != &v && other.active && other.channel == channel && other.releasing)
                other.followsChannel = false;
}

float Engine::pitchOf (const Voice& v) noexcept
{
    return v.glideSemitones == 0.0f ? v.frequency : v.frequency * std::exp2 (v.glideSemitones / 12.0f);
}

void Engine::glideFrom (Voice& v, float fromHz) noexcept
{
    v.glideSemitones = v.glidePerSample = 0.0f;
    if (! (fromHz > 0.0f) || ! (playSettings.glideSeconds > 0.0f) || fromHz == v.frequency)
        return;
    // Constant time: the distance is covered in the set time whatever its size, straight in pitch.
    v.glideSemitones = 12.0f * std::log2 (fromHz / v.frequency);
    v.glidePerSample = v.glideSemitones / (playSettings.glideSeconds * sampleRate);
}

void Engine::forgetNote (int channel, int keyIndex, unsigned long long noteId) noexcept
{
    int kept = 0;
    for (int i = 0; i < numHeldNotes; ++i)
    {
        const HeldNote& h = heldNotes[i];
        if (! (h.channel == channel && h.keyIndex == keyIndex && h.noteId == noteId))
            heldNotes[kept++] = h;
    }
    numHeldNotes = kept;
}

void Engine::moveTo (Voice& v, const HeldNote& note) noexcept
{
    // The sounding voice takes the note over: its envelopes run on, its pitch glides from where it is.
    const float fromHz = pitchOf (v);
    retireColumns();
    v.channel = note.channel;
    v.key = note.key;
    v.keyIndex = note.keyIndex;
    v.noteId = note.noteId;
    v.frequency = keyFrequencies[(std::size_t) note.key];
    v.followsChannel = true;
    glideFrom (v, fromHz);
    lastKey = note.key;
}

void Engine::monoNoteOn (int channel, int key, float velocity, int keyIndex, unsigned long long noteId)
{
    // The note joins the held keys as the most recent (a chord tone of the same note takes its place).
    forgetNote (channel, keyIndex, noteId);
    if (numHeldNotes == mostHeldNotes)
    {
        std::copy (heldNotes + 1, heldNotes + mostHeldNotes, heldNotes);
        --numHeldNotes;
    }
    const HeldNote note { channel, key, keyIndex, noteId, velocity };
    heldNotes[numHeldNotes++] = note;

    Voice& v = voices[0];
    const bool overlapping = v.active && v.held;
    if (overlapping && playSettings.voiceMode == PlaySettings::VoiceMode::legato)
    {
        moveTo (v, note);
        return;
    }
    float fromHz = 0.0f;
    if (playSettings.glideMode == PlaySettings::GlideMode::always || overlapping)
        fromHz = v.active ? pitchOf (v) : lastKey >= 0 ? keyFrequencies[(std::size_t) lastKey] : 0.0f;
    start (v, channel, key, velocity, keyIndex, noteId, fromHz);
}

void Engine::monoRelease (int channel, int keyIndex, unsigned long long noteId)
{
    forgetNote (channel, keyIndex, noteId);
    Voice& v = voices[0];
    if (! (v.active && v.held && v.channel == channel && v.keyIndex == keyIndex && v.noteId == noteId))
        return;
    if (numHeldNotes == 0)
    {
        releaseVoice (v);
        return;
    }
    // Back to the most recent key still held: it counts as overlapping, so it glides in either glide mode.
    const HeldNote back = heldNotes[numHeldNotes - 1];
    if (playSettings.voiceMode == PlaySettings::VoiceMode::legato)
        moveTo (v, back);
    else
        start (v, back.channel, back.key, back.velocity, back.keyIndex, back.noteId, pitchOf (v));
}

void Engine::forgetHeld (int channel) noexcept
{
    int kept = 0;
    for (int i = 0; i < numHeldNotes; ++i)
        if (heldNotes[i].channel != channel)
            heldNotes[kept++] = heldNotes[i];
    numHeldNotes = kept;
}

void Engine::releaseVoice (Voice& v) noexcept
{
    retireColumns();
    const bool down = pedalDown (v.channel);
    v.held = false;
    v.sustained = down;
    v.releasing = ! down;
}

void Engine::play (const PlaySettings& given) noexcept
{
    const PlaySettings next = given.bounded();
    if (next == playSettings)
        return;
    const PlaySettings before = playSettings;
    playSettings = next;
    if (next.a4Hz != before.a4Hz)
        applyMasterTune();
    // Voices left without a place fade out as in a release. Another voice mode starts afresh: every voice
    // is released and the held keys are forgotten (their notes belong to the other way of playing).
    const bool modeChanged = next.voiceMode != before.voiceMode;
    if (modeChanged)
        numHeldNotes = 0;
    const int keep = modeChanged ? 0 : next.voices;
    if (modeChanged || next.voices < before.voices)
        for (int i = keep; i < numVoices; ++i)
            if (voices[i].active && ! voices[i].releasing)
            {
                retireColumns();
                voices[i].held = voices[i].sustained = false;
                voices[i].releasing = true;
            }
}

void Engine::applyMasterTune() noexcept
{
    const float ratio = playSettings.a4Hz / PlaySettings::defaultA4Hz;
    for (std::size_t key = 0; key < keyFrequencies.size(); ++key)
        keyFrequencies[key] = tunedFrequencies[key] * ratio;
}

Engine::Controls Engine::heard (int channel) const noexcept
{
    const ChannelState& own = channels[channel];
    Controls c;
    c.bendSemitones = own.bend * bendRanges[channel];
    c.modulation = own.modulation;
    c.pressure = own.pressure;
    c.slide = own.slide - 0.5f;
    c.expression = own.expression;
    if (const int m = managers[channel]; m >= 0)
    {
        const ChannelState& zone = channels[m];
        c.bendSemitones += zone.bend * bendRanges[m];
        c.modulation = std::max (c.modulation, zone.modulation);
        c.pressure = std::min (c.pressure + zone.pressure, 1.0f);
        c.slide = std::clamp (c.slide + zone.slide - 0.5f, -0.5f, 0.5f);
        c.expression *= zone.expression;
    }
    return c;
}

bool Engine::pedalDown (int channel) const noexcept
{
    const int m = managers[channel];
    return channels[channel].sustain || (m >= 0 && channels[m].sustain);
}

namespace
{
    void release (Engine::Voice& v, bool pedalDown) noexcept
    {
        v.held = false;
        v.sustained = pedalDown;
        v.releasing = ! pedalDown;
    }
} // namespace

void Engine::releaseTrigger (int channel, int keyIndex, unsigned long long noteId)
{
    if (playSettings.monophonic())
    {
        monoRelease (channel, keyIndex, noteId);
        return;
    }
    retireColumns();
    for (auto& v : voices)
        if (v.active && v.held && v.channel == channel && v.keyIndex == keyIndex && v.noteId == noteId)
            release (v, pedalDown (channel));
}

void Engine::releaseSustained (int channel) noexcept
{
    retireColumns();
    // A manager's pedal holds its whole zone; a voice goes only when neither its own pedal nor its zone's is down.
    for (auto& v : voices)
    {
        if (v.active && v.sustained && (v.channel == channel || managers[v.channel] == channel) && ! pedalDown (v.channel))
        {
            v.sustained = false;
            v.releasing = true;
        }
    }
}

void Engine::controller (int channel, int number, int value)
{
    jassert (channel >= 0 && channel < numChannels);
    ChannelState& state = channels[channel];
    const float v = (float) value / 127.0f;

    switch (number)
    {
        case 1:
            state.modulation = v;
            break;
        case 11:
            state.expression = v;
            break;
        case 64:
            state.sustain = value >= 64;
            if (! state.sustain)
                releaseSustained (channel);
            break;
        case 121: // reset all controllers
            state.sustain = false;
            releaseSustained (channel);
            state.bend = state.modulation = state.pressure = 0.0f;
            state.expression = 1.0f;
            state.slide = 0.5f;
            break;
        case 123: // all notes off
            forgetHeld (channel);
            retireColumns();
            for (auto& voice : voices)
                // A voice already fading keeps fading: handing it to the pedal would snap it back to full level.
                if (voice.active && voice.channel == channel && ! voice.releasing)
                    release (voice, pedalDown (channel));
            break;
        case 120: // all sound off
            forgetHeld (channel);
            retireColumns();
            for (auto& voice : voices)
            {
                if (voice.active && voice.channel == channel)
                {
                    voice.active = voice.held = voice.sustained = false;
                    voice.releasing = true;
                }
            }
            for (auto& voice : fadingVoices)
                if (voice.active && voice.channel == channel)
                    voice = Voice {};
            break;
        default:
            break;
    }
}

void Engine::bend (int channel, int value)
{
    jassert (channel >= 0 && channel < numChannels);
    channels[channel].bend = (float) (std::clamp (value, 0, 16383) - 8192) / 8192.0f;
}

void Engine::pressure (int channel, float value)
{
    jassert (channel >= 0 && channel < numChannels);
    if (std::isfinite (value)) // anything else would poison the channel's smoothed pressure for good
        channels[channel].pressure = std::clamp (value, 0.0f, 1.0f);
}

void Engine::slide (int channel, float value)
{
    jassert (channel >= 0 && channel < numChannels);
    if (std::isfinite (value))
        channels[channel].slide = std::clamp (value, 0.0f, 1.0f);
}

void Engine::route (int channel, int managerChannel, float bendRangeSemitones)
{
    jassert (channel >= 0 && channel < numChannels);
    // A channel cannot manage itself, and a manager has no manager of its own.
    managers[channel] = managerChannel >= 0 && managerChannel < numChannels && managerChannel != channel ? managerChannel : -1;
    if (std::isfinite (bendRangeSemitones))
        bendRanges[channel] = std::clamp (bendRangeSemitones, 0.0f, largestBendSemitones);
}

void Engine::tune (const std::array<float, 128>& keyHz) noexcept
{
    for (std::size_t key = 0; key < keyHz.size(); ++key)
        tunedFrequencies[key] = std::isfinite (keyHz[key]) && keyHz[key] > 0.0f ? keyHz[key] : 0.0f;
    applyMasterTune();
}

theory::KeySet Engine::soundingKeys() const
{
    theory::KeySet keys;
    for (const auto& v : voices)
        if (v.active && (v.held || v.sustained))
            keys.set (v.key, true);
    return keys;
}

int Engine::voicesInUse() const
{
    int count = 0;
    for (const auto& v : voices)
        count += v.active ? 1 : 0;
    return count;
}

bool Engine::idle() const noexcept
{
    return tailSamples == 0 && voicesInUse() == 0;
}

void Engine::render (float* left, float* right, int numSamples)
{
    // The processor sets this too; here it keeps the decaying tails exact when the engine runs on its own.
    const juce::ScopedNoDenormals noDenormals;
    while (numSamples > 0)
    {
        const int n = std::min (numSamples, maxChunkSamples);
        // An idle chunk is written as zeros: only a rendered one can hold a sample that is not a number.
        if (renderChunk (left, right, n) && ! allFinite (left, right, n))
        {
            // Never hand the host a sample that is not a number, and never keep one in a memory.
            std::fill (left, left + n, 0.0f);
            std::fill (right, right + n, 0.0f);
            recover();
        }
        left += n;
        right += n;
        numSamples -= n;
    }
}

bool Engine::renderChunk (float* left, float* right, int n)
{
    std::fill (left, left + n, 0.0f);
    std::fill (right, right + n, 0.0f);

    const float fraction = smoothing[n - 1];
    if (n != rampShapeLength)
    {
        for (int i = 0; i < n; ++i)
            rampShape[i] = smoothing[i] / fraction;
        rampShape[n - 1] = 1.0f;
        rampShapeLength = n;
    }
    // The values glide from where the last chunk left them, in one pass with the smoothing.
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        previousValues[i] = values[i];
        values[i] += (targetValues[i] - values[i]) * fraction;
    }
    previousTrimGain = trimGain;
    trimGain += (trimGainTarget - trimGain) * fraction;

    // Controllers glide only for the voices that sound while they change; a voice starts from them (noteOn).
    bool anyActive = false;
    for (auto& v : voices)
    {
        if (! v.active)
            continue;
        anyActive = true;
        v.expressionMoved = false;
        if (! v.followsChannel)
            continue;
        const Controls t = heard (v.channel);
        Controls& s = v.controls;
        s.bendSemitones += (t.bendSemitones - s.bendSemitones) * fraction;
        s.modulation += (t.modulation - s.modulation) * fraction;
        s.pressure += (t.pressure - s.pressure) * fraction;
        s.slide += (t.slide - s.slide) * fraction;
        const float expressionBefore = s.expression;
        s.expression += (t.expression - s.expression) * fraction;
        v.expressionMoved = s.expression != expressionBefore;
    }
    for (const auto& v : fadingVoices)
        anyActive = anyActive || v.active;
    if (tailSamples == 0 && ! anyActive)
        return false;

    renderVoices (left, right, n);

    if (anyActive)
    {
        tailSamples = (std::int64_t) (sampleRate * std::max (tailPerEchoMs * targetValues[sound::echoTime], minimumTailSeconds));
        effects (left, right, n);
        silentSamples = 0;
        return true;
    }

    tailSamples = std::max (tailSamples - n, std::int64_t { 0 });
    effects (left, right, n);

    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::max (std::abs (left[i]), std::abs (right[i])));
    silentSamples = peak < silenceThreshold ? silentSamples + n : 0;

    // Silent for longer than the longest echo (and at least 1.6 s): nothing can come back, so stop.
    const double echoSamples = std::max ((double) sampleRate * (double) targetValues[sound::echoTime] * 0.001, echoDelayLeft);
    const auto limit = (std::int64_t) std::max (0.2 * (double) sampleRate + echoSamples, 1.6 * (double) sampleRate);
    if (silentSamples > limit)
    {
        tailSamples = 0;
        // What the latency still holds is below the silence threshold; the next note starts from nothing.
        for (auto& channel : dryDelay)
            std::fill (std::begin (channel), std::end (channel), 0.0f);
    }
    return true;
}
} // namespace celvane
