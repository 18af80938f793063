// The step sequencer: parameters, playback, key capture, pattern files and MIDI clips.
// Positions are beats (quarter notes) throughout; offline export uses the same step arithmetic as playback.
#include "Sequence.h"

#include "../files/XmlFiles.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace celvane
{
namespace
{
    // Channels count from 1 here, as MidiMessage does; the raw status bytes in noteOff and
    // generate subtract 1 before using it.
    constexpr int channel = 1;
    constexpr double fallbackTempo = 96.0;
    constexpr double minimumTempo = 1.0, maximumTempo = 999.0;
    constexpr double largestBeat = 1.0e11;       // beyond this, beat arithmetic loses whole samples
    constexpr double jumpSamples = 2.1;          // host position moves further than this: a jump
    constexpr double stillSoundingSamples = 0.01; // a note ending later than this after a hit is cut by it
    constexpr int ticksPerQuarter = 960;
    constexpr int midiWriteBufferBytes = 16384;

    // Captured-key packing: the offset from the root, biased to stay positive, above the velocity byte.
    constexpr int captureBias = 127;
    // A captured key packs into one int so that a single atomic exchange moves it whole. With root
    // 48, key 60 at velocity 100 gives ((12 + 127) << 8) | 100 = 35684. The readers take 0 to mean
    // an empty slot.
    constexpr int captureShift = 8;
    constexpr int velocityMask = 127;
    constexpr int foldBeyondSemitones = 24; // offsets that fit the pitch range keep octave 0

    // The division parameter's value indexes both these labels and Sequence::lengths, so the two
    // lists must keep the same order. Saved sessions and patterns store that index, not the label.
    const char* const divisionLabels[] { "1/4", "1/8", "1/16", "1/32", "1/8 triplet", "1/16 triplet", "Dotted 1/8", "Dotted 1/16" };

    // Ids of the global parameters in host order.
    const char* const clockId = "seqClock";
    const char* const tempoId = "seqTempo";
    const char* const divisionId = "seqDivision";
    const char* const lengthId = "seqLength";
    const char* const rootId = "seqRoot";
    const char* const swingId = "seqSwing";
    const char* const globalIds[] { clockId, tempoId, divisionId, lengthId, rootId, swingId };

    // Attributes of the pattern file's root, in the order they are written.
    const char* const fileGlobalIds[] { tempoId, divisionId, lengthId, rootId, swingId };

    double roundHalfAway (double x) { return std::round (x); }

    // Halves go to the even neighbour, so 2.5 gives 2 * round(1.25) = 2 and 3.5 gives 2 *
    // round(1.75) = 4; other values round to the nearest.
    double roundHalfEven (double x)
    {
        const double r = std::round (x);
        return std::abs (x - std::trunc (x)) == 0.5 ? 2.0 * std::round (x * 0.5) : r;
    }

    // Keeps the tempo finite and at least 1, so generate's beats-per-sample figure, by which it
    // divides, stays above zero.
    double clampTempo (double bpm)
    {
        if (! std::isfinite (bpm))
            bpm = fallbackTempo;
        return juce::jlimit (minimumTempo, maximumTempo, bpm);
    }

    // The remainder takes the sign of stepNumber in C++, and positions before beat 0 give negative
    // steps: with length 16, step -1 leaves -1 and becomes 15.
    int patternStep (int64_t stepNumber, int length)
    {
        const auto remainder = stepNumber % length;
        return (int) (remainder < 0 ? remainder + length : remainder);
    }

    // Returns the first child with this id, or an invalid tree when there is none, so callers test
    // isValid or rely on the empty property it gives.
    juce::ValueTree childWithId (const juce::ValueTree& tree, const juce::String& parameterId)
    {
        return tree.getChildWithProperty ("id", parameterId);
    }

    // The pattern as playback and export see it, read once.
    struct Timing
    {
        double stepLength;
        double swingOffset; // beats by which odd step numbers start late
        int length;
        int root;
    };

    // One step's hits on the beat line: hit j begins at start + j * span and sounds for gate
    // beats, with key and velocity already limited to MIDI's range.
    struct Hit
    {
        double start;
        double span;
        double gate;
        int repeats;
        int key;
        int velocity;
    };

    // Swung span and hits of step number i; false for rests.
    bool stepHits (int64_t i, const Step& step, const Timing& timing, Hit& hit)
    {
        if (step.velocity <= 0 || step.repeats <= 0)
            return false;

        // Swing follows the running step number, not the place in the pattern, so in a pattern of
        // odd length the same step is on time in one pass and late in the next.
        const bool odd = (i & 1) != 0;
        const double start = (double) i * timing.stepLength + (odd ? timing.swingOffset : 0.0);
        // An even step lasts until the late start of the odd one after it, so swung steps meet
        // without gaps or overlap. With steps of 0.25 beats and swing 50 the offset is 0.125: step
        // 0 covers 0 to 0.375 and step 1 covers 0.375 to 0.5.
        const double end = (double) (i + 1) * timing.stepLength + (odd ? 0.0 : timing.swingOffset);
        hit.start = start;
        hit.repeats = step.repeats;
        hit.span = (end - start) / step.repeats;
        // The gate is a percentage of one repeat's span, not of the step: a span of 0.375 with 3
        // repeats gives 0.125 each, and gate 60 sounds for 0.075 beats.
        hit.gate = step.gate * hit.span * 0.01;
        // Root, pitch and octave can add up beyond MIDI's range; root 120 with octave 1 makes 132,
        // which plays as 127.
        hit.key = juce::jlimit (0, 127, step.pitch + timing.root + 12 * step.octave);
        hit.velocity = juce::jlimit (0, 127, step.velocity);
        return true;
    }

    // The target is replaced only once the data has been written in full, so a failed write leaves
    // the old file as it was. The temporary file is removed when this returns.
    bool writeThroughTemporary (const juce::File& target, const void* data, size_t size)
    {
        juce::TemporaryFile temporary (target);
        {
            // The inner scope closes the stream before the temporary file takes the target's
            // place; an open file can block that move on Windows.
            juce::FileOutputStream out (temporary.getFile());
            if (! out.openedOk() || ! out.write (data, size))
                return false;
            // The stream buffers its output, so a full disk may show only at the flush; the status
            // is read after it.
            out.flush();
            if (out.getStatus().failed())
                return false;
        }
        return temporary.overwriteTargetFileWithTemporary();
    }
} // namespace

// Reads a whole text as a number whatever the locale. Nothing comes back for empty text, a stray
// character, a second decimal point as in "1.5.2", or a number too large for a double such as
// "1e999".
std::optional<double> parseNumber (const juce::String& text)
{
    // This list of characters keeps out spaces, decimal commas and the words "inf" and "nan",
    // which from_chars would accept. It also ensures there is a first character to look at below.
    if (text.isEmpty() || ! text.containsOnly ("0123456789.+-eE"))
        return {};

    const auto utf8 = text.toStdString();
    const char* first = utf8.data();
    const char* last = first + utf8.size();

    // from_chars takes no leading plus; the C reader takes one sign, either way.
    if (*first == '+')
    {
        ++first;
        if (first == last || *first == '+' || *first == '-')
            return {};
    }

    double value = 0.0;
    const auto [end, error] = std::from_chars (first, last, value, std::chars_format::general);
    // A valid start is not enough: from_chars stops at the first character it cannot use, so the
    // end must be reached as well.
    if (error != std::errc() || end != last)
        return {};
    return value;
}

// The test for sequencer values from saved states and pattern files: a finite number inside the
// parameter's range, both ends included. Values outside are refused, not limited.
bool accepts (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    const auto value = parseNumber (text);
    if (! value || ! std::isfinite (*value))
        return false;

    const auto& range = parameter.getNormalisableRange();
    if (*value < (double) range.start || *value > (double) range.end)
        return false;

    // An interval of 1 marks the choice and integer parameters, which take whole numbers only: a
    // swing of "33.5" is refused. The tempo's 0.1 interval is not enforced, so "96.05" passes.
    return range.interval != 1.0f || *value == std::floor (*value);
}

//==============================================================================
void Sequence::layout (ParameterLayout& layout)
{
    // The first factory pattern supplies the defaults for length, root, swing and the steps' first
    // four fields. The order of the add calls is the order hosts see, so new parameters belong at
    // the end.
    const auto& first = patterns().front();
    const auto pid = [] (const juce::String& parameterId) { return juce::ParameterID { parameterId, 1 }; };

    layout.add (std::make_unique<juce::AudioParameterChoice> (pid (clockId), "Sequence clock", juce::StringArray { "Off", "Internal", "Host" }, 0));
    layout.add (std::make_unique<juce::AudioParameterFloat> (pid (tempoId), "Internal tempo", juce::NormalisableRange<float> (30.0f, 240.0f, 0.1f, 1.0f), 96.0f));
    layout.add (std::make_unique<juce::AudioParameterChoice> (pid (divisionId), "Step division", divisions(), 2));
    layout.add (std::make_unique<juce::AudioParameterInt> (pid (lengthId), "Pattern length", 1, maxSteps, first.length));
    layout.add (std::make_unique<juce::AudioParameterInt> (pid (rootId), "Pattern root", 0, 127, first.root));
    layout.add (std::make_unique<juce::AudioParameterInt> (pid (swingId), "Pattern swing", 0, 65, first.swing));

    const auto name = [] (int step, const char* field) { return "Step " + juce::String (step + 1) + " " + field; };

    for (int s = 0; s < maxSteps; ++s)
    {
        const auto& step = first.steps[(size_t) s];
        layout.add (std::make_unique<juce::AudioParameterInt> (pid (id (s, pitchField)), name (s, "pitch"), -24, 24, step.pitch));
        layout.add (std::make_unique<juce::AudioParameterInt> (pid (id (s, velocityField)), name (s, "velocity"), 0, 127, step.velocity));
        layout.add (std::make_unique<juce::AudioParameterInt> (pid (id (s, gateField)), name (s, "gate"), 5, 99, step.gate));
        layout.add (std::make_unique<juce::AudioParameterInt> (pid (id (s, repeatsField)), name (s, "repeats"), 1, 4, step.repeats));
    }

    // Octaves came later than the other step fields; they follow all of them so hosts keep their order.
    for (int s = 0; s < maxSteps; ++s)
        layout.add (std::make_unique<juce::AudioParameterInt> (pid (id (s, octaveField)), name (s, "octave"), -9, 9, 0));
}

// Steps count from 0 in code and from 1 in ids, so step 0 gives ids beginning "step1". Saved
// states find their values by these ids; changing the scheme would orphan them.
juce::String Sequence::id (int step, int field)
{
    return "step" + juce::String (step + 1) + fieldIds[(size_t) field];
}

juce::StringArray Sequence::divisions()
{
    return juce::StringArray (divisionLabels, (int) std::size (divisionLabels));
}

juce::File Sequence::patternFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Yelvo Audio/Celvane/Patterns");
}

juce::File Sequence::clipFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Yelvo Audio/Celvane/MIDI Clips");
}

// Looks up every value once, so playback reads atomics without searching by name. The parameters
// from layout must already be in the state object, which owns the atomics and has to outlive this
// sequencer.
Sequence::Sequence (juce::AudioProcessorValueTreeState& parameterState)
    : state (parameterState)
{
    clock = state.getRawParameterValue (clockId);
    tempo = state.getRawParameterValue (tempoId);
    division = state.getRawParameterValue (divisionId);
    length = state.getRawParameterValue (lengthId);
    root = state.getRawParameterValue (rootId);
    swing = state.getRawParameterValue (swingId);

    for (int s = 0; s < maxSteps; ++s)
        for (int f = 0; f < numFields; ++f)
            stepValues[(size_t) s][(size_t) f] = state.getRawParameterValue (id (s, f));

    jassert (clock != nullptr && stepValues.back().back() != nullptr); // the layout lacks the sequencer
}

// Relaxed loads suffice because each value is used on its own and no other data is published
// through it. The conversion drops any fraction.
int Sequence::integer (const std::atomic<float>* value) const
{
    return (int) value->load (std::memory_order_relaxed);
}

double Sequence::stepBeats() const
{
    return lengths[(size_t) juce::jlimit (0, (int) lengths.size() - 1, integer (division))];
}

// The braces follow the order of Step's members. A step number outside the pattern is limited to
// the first or last step, not refused.
Step Sequence::getStep (int step) const
{
    const auto& values = stepValues[(size_t) juce::jlimit (0, maxSteps - 1, step)];
    return { integer (values[pitchField]), integer (values[velocityField]), integer (values[gateField]),
             integer (values[repeatsField]), integer (values[octaveField]) };
}

// Takes the value in the parameter's own units and normalises it for the host. The gesture around
// the change lets a host record it as one edit; an unknown id does nothing.
void Sequence::set (const juce::String& parameterId, float value)
{
    if (auto* parameter = state.getParameter (parameterId))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        parameter->endChangeGesture();
    }
}

void Sequence::load (int index)
{
    const auto& bank = patterns();
    if (index < 0 || index >= (int) bank.size())
        return;

    // Keys still waiting belong to the old pattern; left in place, the next applyCaptured would
    // lay them over the new steps.
    clearCaptured();

    const auto& pattern = bank[(size_t) index];
    set (lengthId, (float) pattern.length);
    set (divisionId, (float) pattern.division);
    set (rootId, (float) pattern.root);
    set (swingId, (float) pattern.swing);

    for (int s = 0; s < maxSteps; ++s)
    {
        const auto& step = pattern.steps[(size_t) s];
        set (id (s, pitchField), (float) step.pitch);
        set (id (s, velocityField), (float) step.velocity);
        set (id (s, gateField), (float) step.gate);
        set (id (s, repeatsField), (float) step.repeats);
        set (id (s, octaveField), (float) step.octave);
    }
}

// Returns the first factory pattern equal to the live one, or -1. Clock and tempo play no part,
// but all 32 steps are compared, so an edit beyond the pattern's length also ends the match.
int Sequence::match() const
{
    const auto& bank = patterns();
    for (size_t index = 0; index < bank.size(); ++index)
    {
        const auto& pattern = bank[index];
        if (length->load() != (float) pattern.length || division->load() != (float) pattern.division
            || root->load() != (float) pattern.root || swing->load() != (float) pattern.swing)
            continue;

        bool same = true;
        for (int s = 0; s < maxSteps && same; ++s)
        {
            const auto live = getStep (s);
            const auto& stored = pattern.steps[(size_t) s];
            // A step an octave up in pitch equals the same note an octave up in octave.
            same = live.pitch + 12 * live.octave == stored.pitch + 12 * stored.octave
                   && live.velocity == stored.velocity && live.gate == stored.gate && live.repeats == stored.repeats;
        }

        if (same)
            return (int) index;
    }
    return -1;
}

// Requires every sequencer parameter in the tree. A missing child yields empty text, which accepts
// refuses, so states from before the octave fields need those children added first.
bool Sequence::validState (const juce::ValueTree& tree) const
{
    const auto valid = [&] (const juce::String& parameterId)
    {
        const auto* parameter = state.getParameter (parameterId);
        const auto child = childWithId (tree, parameterId);
        const auto text = child.isValid() ? child.getProperty ("value").toString() : juce::String();
        return parameter != nullptr && accepts (*parameter, text);
    };

    for (const auto* globalId : globalIds)
        if (! valid (globalId))
            return false;

    for (int s = 0; s < maxSteps; ++s)
        for (int f = 0; f < numFields; ++f)
            if (! valid (id (s, f)))
                return false;

    return true;
}

// Forgets the sounding note without sending its note-off; when a buffer is at hand, stop releases
// the note first. A playingStep of -1 means that no step is playing.
void Sequence::reset()
{
    note = -1;
    lastClock = off;
    lastBeat = 0.0;
    noteEnd = 0.0;
    claimedUntil = 0.0;
    playingStep.exchange (-1);
    running = false;
}

//==============================================================================
void Sequence::noteOff (juce::MidiBuffer& out, int sample)
{
    const juce::uint8 bytes[] { (juce::uint8) (0x80 | (channel - 1)), (juce::uint8) note, 0 };
    out.addEvent (bytes, 3, sample);
    note = -1;
}

void Sequence::stop (juce::MidiBuffer& out)
{
    if (note >= 0)
        noteOff (out, 0);
    reset();
}

// Writes one block's note-ons and note-offs. The note held, its end, the last beat and the claimed
// range carry over from call to call, so blocks must arrive in playing order. At most one note
// sounds at a time.
void Sequence::generate (juce::MidiBuffer& out, int numSamples, double sampleRate, const PositionInfo* position)
{
    out.clear();
    // Written as a negated comparison so that a NaN sample rate is refused too. The buffer is
    // already cleared, so the caller gets an empty one.
    if (numSamples <= 0 || ! (sampleRate > 0.0))
        return;

    const int mode = integer (clock);

    bool rolling = mode == internal;
    double bpm = clampTempo ((double) tempo->load (std::memory_order_relaxed));

    if (mode == host && position != nullptr)
    {
        const auto given = position->getBpm();
        bpm = clampTempo (given ? *given : (double) tempo->load (std::memory_order_relaxed));
        // Kept for exportMidi, which has no host position to ask for the tempo.
        hostTempo.exchange (bpm);
        rolling = position->getIsPlaying();
    }

    // Covers the clock being off, a stopped host, and host mode without a position. A note still
    // held is released at sample 0.
    if (! rolling)
    {
        if (running || note >= 0)
            stop (out);
        return;
    }

    // Without a host position the count runs on from the previous block's end; after a stop or a
    // change of clock it begins at beat 0.
    const double previous = running && lastClock == mode ? lastBeat : 0.0;
    double start = previous;
    if (mode == host)
        if (const auto ppq = position->getPpqPosition(); ppq && std::isfinite (*ppq))
            start = *ppq;

    if (! std::isfinite (start) || std::abs (start) > largestBeat)
    {
        stop (out);
        return;
    }

    // At 120 bpm and 48 kHz this is 120 / 2880000 = 1/24000 beat, so a block of 512 samples spans
    // about 0.0213 beats.
    const double beatsPerSample = bpm / (sampleRate * 60.0);
    const double end = start + numSamples * beatsPerSample;

    const bool sameClock = running && lastClock == mode;
    // Host positions can differ slightly from the sum kept here, so small differences do not count
    // as a jump. After a real jump noteEnd refers to the old position, so the held note is
    // released at once.
    const bool jumped = running && std::abs (start - lastBeat) > jumpSamples * beatsPerSample;
    if (note >= 0 && (lastClock != mode || jumped))
        noteOff (out, 0);

    // This block claims the hits due from half a sample before its start up to half a sample before its end.
    // While the position runs on, it starts exactly where the previous block's claim ended, so a hit that falls
    // on a half sample between two blocks (a 1/16 at 120 bpm and 44.1 kHz does) sounds once, not never or twice.
    const double claimFrom = sameClock && ! jumped ? claimedUntil : start - 0.5 * beatsPerSample;
    // A hit from here on would round to sample numSamples, outside this block; the next block
    // claims it instead and plays it at its start.
    const double claimTo = end - 0.5 * beatsPerSample;

    Timing timing;
    timing.stepLength = stepBeats();
    timing.swingOffset = swing->load (std::memory_order_relaxed) * 0.01 * timing.stepLength;
    timing.length = juce::jlimit (1, maxSteps, integer (length));
    timing.root = integer (root);

    // Gives the sample of a beat relative to this block. The result can be negative or beyond the
    // block, so each use limits or tests it.
    const auto toOffset = [&] (double beat) { return roundHalfAway ((beat - start) / beatsPerSample); };
    const double stillSounding = stillSoundingSamples * beatsPerSample;

    // Starts one step early because swing stretches even steps into the next one's time. With
    // steps of 0.25 beats, swing 50 and 4 repeats, step 0's last hit falls at 0.28125; a block
    // starting at 0.28 lies in step 1 and would miss it. Extra steps do no harm, as the claim
    // filters their hits.
    const auto firstStep = (int64_t) std::floor (start / timing.stepLength) - 1;
    const auto lastStep = (int64_t) std::floor (end / timing.stepLength) + 1;

    for (auto i = firstStep; i <= lastStep; ++i)
    {
        Hit hit;
        if (! stepHits (i, getStep (patternStep (i, timing.length)), timing, hit))
            continue;

        for (int j = 0; j < hit.repeats; ++j)
        {
            const double t = hit.start + j * hit.span;
            // The lower end belongs to the claim and the upper does not, so a hit exactly on the
            // border goes to one block alone.
            if (t < claimFrom || t >= claimTo)
                continue;

            // A hit claimed half a sample before the block rounds to -1 and is lifted to 0.
            const int sample = (int) juce::jlimit (0.0, numSamples - 1.0, toOffset (t));

            // The old note is released before the new one starts. Events at one sample keep the
            // order they were added in, so a repeated key gets its note-off first and is then
            // struck again.
            if (note >= 0)
            {
                int offSample = sample;
                // A note whose gate ran out before this hit ends at its own time; one still
                // sounding is cut at the hit's sample.
                if (noteEnd <= t + stillSounding)
                {
                    const double endOffset = toOffset (noteEnd);
                    if (endOffset < numSamples)
                        offSample = (int) std::max (0.0, endOffset);
                }
                noteOff (out, offSample);
            }

            note = hit.key;
            noteEnd = t + hit.gate;
            const juce::uint8 bytes[] { (juce::uint8) (0x90 | (channel - 1)), (juce::uint8) hit.key, (juce::uint8) hit.velocity };
            out.addEvent (bytes, 3, sample);
        }
    }

    // Ends a note whose gate runs out in this block with no hit after it. An end that rounds to
    // numSamples is left for the next block, where it falls at sample 0.
    if (note >= 0 && noteEnd <= end + stillSounding)
    {
        const double endOffset = toOffset (noteEnd);
        if (endOffset < numSamples)
            noteOff (out, (int) std::max (0.0, endOffset));
    }

    // The step under the play position: half a sample before the block's end, counting swing.
    const double p = end - 0.5 * beatsPerSample;
    auto w = (int64_t) std::floor (p / timing.stepLength);
    // An odd step that swing still holds back has not begun, so the step before it is shown: with
    // steps of 0.25 beats and an offset of 0.125, position 0.3 lies in step 1 by division, but
    // that starts at 0.375, so step 0 shows.
    if (p < (double) w * timing.stepLength + ((w & 1) != 0 ? timing.swingOffset : 0.0))
        --w;
    playingStep.exchange (patternStep (w, timing.length));

    // The end becomes the internal clock's next start and the position a host is expected to
    // report next; a larger difference counts as a jump.
    lastBeat = end;
    claimedUntil = claimTo;
    lastClock = mode;
    running = true;
}

//==============================================================================
void Sequence::captureInput (int key, int velocity)
{
    // Only parks the key; applyCaptured sets the parameters later. The offset uses the root as it
    // is now, and a second key for the same step replaces the first.
    const int step = captureStep.load();
    if (step < 0 || step >= maxSteps)
        return;

    const int packed = ((key - integer (root) + captureBias) << captureShift) | (velocity & velocityMask);
    captured[(size_t) step].exchange (packed);
}

namespace
{
    struct CapturedKey
    {
        int pitch;
        int octave;
        int velocity;
    };

    // Splits an offset into pitch and octave that fit their parameters. Offset 24 stays pitch 24,
    // octave 0; offset 42 is 3.5 octaves, which rounds to 4 and leaves pitch -6. At offset 127 the
    // octave stops at 9 and pitch takes the remaining 19.
    CapturedKey unpack (int packed)
    {
        const int offset = (packed >> captureShift) - captureBias;
        int octave = 0;
        if (std::abs (offset) > foldBeyondSemitones)
            octave = juce::jlimit (-9, 9, (int) roundHalfEven (offset / 12.0));
        return { offset - 12 * octave, octave, packed & velocityMask };
    }
} // namespace

void Sequence::applyCaptured()
{
    for (int s = 0; s < maxSteps; ++s)
    {
        // Taking and emptying the slot in one exchange means a key is applied once, and one that
        // arrives meanwhile waits for the next call.
        const int packed = captured[(size_t) s].exchange (0);
        if (packed == 0)
            continue;

        const auto key = unpack (packed);
        const auto step = getStep (s);

        if (key.octave != step.octave)
            set (id (s, octaveField), (float) key.octave);
        if (key.pitch != step.pitch)
            set (id (s, pitchField), (float) key.pitch);
        // A step that already sounds keeps its velocity; only a rest takes the velocity of the key
        // played. snapshotCaptured follows the same rule and must change with this one.
        if (step.velocity == 0)
            set (id (s, velocityField), (float) key.velocity);
    }
}

void Sequence::clearCaptured()
{
    for (auto& slot : captured)
        slot.exchange (0);
}

// Writes waiting keys into a copy of the state, so a save made before applyCaptured runs still
// holds them. The slots stay filled, as the live parameters have yet to be set.
void Sequence::snapshotCaptured (juce::ValueTree& tree) const
{
    for (int s = 0; s < maxSteps; ++s)
    {
        const int packed = captured[(size_t) s].load();
        if (packed == 0)
            continue;

        const auto key = unpack (packed);
        const auto step = getStep (s);
        const int velocity = step.velocity != 0 ? step.velocity : key.velocity;

        const auto write = [&] (int field, int value)
        {
            auto child = childWithId (tree, id (s, field));
            if (child.isValid())
                child.setProperty ("value", (double) value, nullptr);
        };
        write (pitchField, key.pitch);
        write (octaveField, key.octave);
        write (velocityField, velocity);
    }
}

//==============================================================================
bool Sequence::write (const juce::File& file) const
{
    // Stores all 32 steps whatever the pattern's length, because read insists on that count. The
    // clock mode is left out, so a pattern file does not start or stop playback.
    juce::XmlElement xml ("CelvanePattern");
    xml.setAttribute ("version", 2);
    xml.setAttribute (tempoId, (double) tempo->load());
    xml.setAttribute (divisionId, (double) division->load());
    xml.setAttribute (lengthId, (double) length->load());
    xml.setAttribute (rootId, (double) root->load());
    xml.setAttribute (swingId, (double) swing->load());

    for (int s = 0; s < maxSteps; ++s)
    {
        const auto step = getStep (s);
        auto* child = xml.createNewChildElement ("Step");
        child->setAttribute (fieldIds[pitchField], step.pitch);
        child->setAttribute (fieldIds[velocityField], step.velocity);
        child->setAttribute (fieldIds[gateField], step.gate);
        child->setAttribute (fieldIds[repeatsField], step.repeats);
        child->setAttribute (fieldIds[octaveField], step.octave);
    }

    if (! file.getParentDirectory().createDirectory().wasOk())
        return false;

    // The text is built in memory first, so the disk sees a single write whose success can be
    // checked.
    juce::MemoryOutputStream text;
    xml.writeTo (text, {});
    return writeThroughTemporary (file, text.getData(), text.getDataSize());
}

bool Sequence::read (const juce::File& file)
{
    // A pattern file holds its root and one element per step.
    const auto xml = xml::parseFile (file, maxFileBytes, 2 * maxSteps);
    if (xml == nullptr || ! xml->hasTagName ("CelvanePattern"))
        return false;

    const int version = xml->getIntAttribute ("version", 0);
    if ((version != 1 && version != 2) || xml->getNumChildElements() != maxSteps)
        return false;

    // Every value is checked and kept as checked; nothing is set until all have passed.
    std::array<double, std::size (fileGlobalIds)> globals {};
    std::array<std::array<double, numFields>, maxSteps> steps {};

    const auto take = [this] (const juce::String& parameterId, const juce::String& valueText, double& value)
    {
        const auto* parameter = state.getParameter (parameterId);
        if (parameter == nullptr || ! accepts (*parameter, valueText))
            return false;
        // Reading through the optional without a test is sound here, since accepts has just parsed
        // the same text.
        value = *parseNumber (valueText);
        return true;
    };

    for (size_t g = 0; g < globals.size(); ++g)
        if (! take (fileGlobalIds[g], xml->getStringAttribute (fileGlobalIds[g]), globals[g]))
            return false;

    // Version 1 files have no octaves. The octave is the last field, so its index is also the
    // number of fields before it.
    const int fieldsInFile = version == 1 ? octaveField : numFields;
    for (int s = 0; s < maxSteps; ++s)
    {
        const auto* child = xml->getChildElement (s);
        if (child == nullptr || ! child->hasTagName ("Step"))
            return false;

        for (int f = 0; f < fieldsInFile; ++f)
            if (! take (id (s, f), child->getStringAttribute (fieldIds[(size_t) f]), steps[(size_t) s][(size_t) f]))
                return false;
    }

    // Reached only when every value has passed, so a refused file leaves both the pattern and the
    // waiting keys alone.
    clearCaptured();
    for (size_t g = 0; g < globals.size(); ++g)
        set (fileGlobalIds[g], (float) globals[g]);

    for (int s = 0; s < maxSteps; ++s)
        for (int f = 0; f < numFields; ++f)
            set (id (s, f), (float) steps[(size_t) s][(size_t) f]); // version 1 octaves stay 0.0

    return true;
}

bool Sequence::exportMidi (const juce::File& file) const
{
    Timing timing;
    timing.length = juce::jlimit (1, maxSteps, integer (length));
    timing.stepLength = stepBeats();
    const double swingFraction = swing->load() * 0.01;
    timing.swingOffset = swingFraction * timing.stepLength;
    timing.root = integer (root);

    // In host mode the clip takes the tempo that generate last stored.
    const double bpm = integer (clock) == host ? hostTempo.load() : (double) tempo->load();

    // An odd length swings differently on its second pass; two passes make the clip loop whole.
    const int count = swingFraction > 0.0 && (timing.length & 1) != 0 ? 2 * timing.length : timing.length;

    juce::MidiMessageSequence track;
    // MIDI files store tempo as microseconds per quarter note: 96 bpm gives 625000.
    track.addEvent (juce::MidiMessage::tempoMetaEvent ((int) roundHalfEven (60000000.0 / bpm)), 0.0);
    track.addEvent (juce::MidiMessage::textMetaEvent (3, "Celvane"), 0.0);

    // At 960 ticks per quarter note a step of 0.25 beats is 240 ticks, and a swung start at 0.375
    // is tick 360.
    const auto ticks = [] (double beats) { return roundHalfAway (beats * ticksPerQuarter); };

    for (int i = 0; i < count; ++i)
    {
        Hit hit;
        // The running number i goes in beside the wrapped step so that the second pass of an odd
        // length gets the opposite swing.
        if (! stepHits (i, getStep (i % timing.length), timing, hit))
            continue;

        for (int j = 0; j < hit.repeats; ++j)
        {
            const double t = hit.start + j * hit.span;
            track.addEvent (juce::MidiMessage::noteOn (channel, hit.key, (juce::uint8) hit.velocity), ticks (t));
            track.addEvent (juce::MidiMessage::noteOff (channel, hit.key, (juce::uint8) 0), ticks (t + hit.gate));
        }
    }

    // The end is placed at the full pattern length, not after the last note, so closing rests stay
    // part of the loop.
    track.addEvent (juce::MidiMessage::endOfTrack(), ticks (count * timing.stepLength));
    track.updateMatchedPairs();

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarter);
    midi.addTrack (track);

    if (! file.getParentDirectory().createDirectory().wasOk())
        return false;

    juce::TemporaryFile temporary (file);
    {
        juce::FileOutputStream out (temporary.getFile(), midiWriteBufferBytes);
        if (! out.openedOk() || ! midi.writeTo (out, 1))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

// Makes a clip file to drag out, named after the matching factory pattern and a hash of its bytes,
// so an unchanged pattern gives the same file again. Returns an empty File when anything fails.
juce::File Sequence::makeDragClip (const juce::File& folder) const
{
    if (! folder.createDirectory().wasOk())
        return {};

    juce::MemoryBlock bytes;
    {
        // Deleted when this scope ends, whatever happens below.
        juce::TemporaryFile exported (folder.getChildFile ("Clip.mid"));
        if (! exportMidi (exported.getFile()) || ! exported.getFile().loadFileAsData (bytes))
            return {};
    }

    // 64-bit FNV-1a over the bytes taken as signed chars, so clip names stay those of earlier versions.
    uint64_t hash = 0xcbf29ce484222325ull;
    const auto* data = static_cast<const int8_t*> (bytes.getData());
    for (size_t b = 0; b < bytes.getSize(); ++b)
    {
        // Sign extension makes bytes from 0x80 up flip the hash's upper bits as well: 0xff becomes
        // 64 one bits. An unsigned read would give other names.
        hash ^= (uint64_t) (int64_t) data[b];
        hash *= 0x100000001b3ull;
    }

    const int index = match();
    const juce::String name = index >= 0 ? juce::String (patterns()[(size_t) index].name) : juce::String ("Celvane Pattern");
    auto target = folder.getChildFile (juce::File::createLegalFileName (name) + " " + juce::String::toHexString (hash) + ".mid");

    // The hash in the name is only a hint; the bytes are compared before an existing clip is
    // reused.
    if (target.existsAsFile())
    {
        juce::MemoryBlock existing;
        if (target.loadFileAsData (existing) && existing == bytes)
            return target;
    }

    // Something else holds this name, such as a file with other bytes or a folder, so a numbered
    // name beside it is used and nothing is overwritten.
    if (target.exists())
        target = target.getNonexistentSibling (true);

    return writeThroughTemporary (target, bytes.getData(), bytes.getSize()) ? target : juce::File();
}
} // namespace celvane
