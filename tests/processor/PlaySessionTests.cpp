// The session's play settings in the host state: one "PLAY" child, restored in another instance, refused
// whole when damaged, absent from sound files and kept when one is read; and a chord in the mono modes.
#include <gtest/gtest.h>

#include <functional>

#include "support/ProcessorHarness.h"

using namespace testing_support;

namespace
{
// Each value lies inside its accepted range, for instance 6 voices against a top of 24 and 432 Hz
// between the refused 414.9 and 466.1, so setPlay leaves them as given and a later comparison with
// lead() holds exactly.
celvane::PlaySettings lead()
{
    celvane::PlaySettings s;
    s.voiceMode = celvane::PlaySettings::VoiceMode::legato;
    s.glideSeconds = 0.25f;
    s.glideMode = celvane::PlaySettings::GlideMode::legato;
    s.voices = 6;
    s.velocityCurve = celvane::PlaySettings::VelocityCurve::fixed;
    s.fixedVelocity = 90;
    s.a4Hz = 432.0f;
    return s;
}
} // namespace

// Carries the state of one instance into a second and compares it twice: as settings, then as
// bytes. The bytes also show anything that restoring added, dropped or wrote differently.
TEST (PlaySession, TheSettingsTravelWithTheSessionAndOlderSessionsOpenWithTheDefaults)
{
    CelvaneProcessor first;
    EXPECT_FALSE (first.snapshot().getChildWithName ("PLAY").isValid()) << "the defaults store nothing";
    first.setPlay (lead());
    const auto saved = stateOf (first);

    CelvaneProcessor second;
    restoreBlock (second, saved);
    EXPECT_TRUE (second.playSettings() == lead());
    EXPECT_EQ (stateOf (second), saved);

    // A session from before the play settings has no child: it opens with every default.
    CelvaneProcessor older;
    const auto olderState = stateOf (older);
    // The second instance still holds lead() at this point, so a missing child has to reset the
    // settings; leaving the earlier ones standing would fail the next check.
    restoreBlock (second, olderState);
    EXPECT_TRUE (second.playSettings().isDefault());
    EXPECT_EQ (stateOf (second), olderState);

    // Values out of range never reach the session: setPlay bounds them.
    auto wild = lead();
    wild.voices = 99;
    wild.glideSeconds = std::numeric_limits<float>::quiet_NaN();
    wild.a4Hz = 1000.0f;
    // 99 voices come down to 24 and 1000 Hz to 466. NaN compares false with every bound, so an
    // ordinary clamp can't be relied on for it; the glide must come out as 0.
    second.setPlay (wild);
    EXPECT_EQ (second.playSettings().voices, 24);
    EXPECT_EQ (second.playSettings().glideSeconds, 0.0f);
    EXPECT_EQ (second.playSettings().a4Hz, 466.0f);
}

// Each case spoils one thing in a valid snapshot and restores it into a processor with other
// settings. The refusal must come before anything is applied, so both the state bytes and the play
// settings are compared with what stood before.
TEST (PlaySession, ADamagedChildRefusesTheWholeState)
{
    struct Case
    {
        const char* what;
        std::function<void (juce::ValueTree&)> damage;
    };
    // A ValueTree is a handle to shared data, so a change made through the returned child lands in
    // the tree that was passed in.
    const auto play = [] (juce::ValueTree& s) { return s.getChildWithName ("PLAY"); };
    // Builds the damage for one attribute. The inner lambda captures by value because it is stored
    // in the table and runs long after this call has returned.
    const auto set = [play] (const char* name, juce::var value)
    { return [=] (juce::ValueTree& s) { play (s).setProperty (name, value, nullptr); }; };
    // Numbers sit just past a bound, such as 0 and 25 voices or 5.01 seconds. The text values are
    // ones a lenient conversion would let through: "1s" would read as 1, and "1e400" is too large
    // for a double.
    const Case cases[] {
        { "an unknown voice mode", set ("voiceMode", "duo") },
        { "a voice mode by number", set ("voiceMode", 1) },
        { "an unknown glide mode", set ("glideMode", "sometimes") },
        { "an unknown curve", set ("velocityCurve", "steep") },
        { "no voices", set ("voices", 0) },
        { "too many voices", set ("voices", 25) },
        { "a part of a voice", set ("voices", "2.5") },
        { "a glide too long", set ("glideSeconds", 5.01) },
        { "a negative glide", set ("glideSeconds", -0.1) },
        { "a glide that is no number", set ("glideSeconds", "nan") },
        { "a glide beyond every number", set ("glideSeconds", "1e400") },
        { "a glide with trailing text", set ("glideSeconds", "1s") },
        { "A4 too low", set ("a4Hz", 414.9) },
        { "A4 too high", set ("a4Hz", 466.1) },
        { "a fixed velocity of 0", set ("fixedVelocity", 0) },
        { "a fixed velocity past 127", set ("fixedVelocity", 128) },
        { "an unknown attribute", set ("portamento", 1) },
        { "an element inside", [play] (juce::ValueTree& s) { play (s).appendChild (juce::ValueTree ("PARAM"), nullptr); } },
        { "a second child", [play] (juce::ValueTree& s) { s.appendChild (play (s).createCopy(), nullptr); } },
    };

    CelvaneProcessor source;
    source.setPlay (lead());
    // A changed sound parameter gives every damaged state something besides the play settings to
    // apply, so a restore that dropped only the bad child would still alter the bytes and be
    // caught.
    setParameter (source, "cutoff", 4321.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case damages a snapshot of its own, so the cases stay independent and the source
        // is still whole for the check after the loop.
        auto state = source.snapshot();
        c.damage (state);

        CelvaneProcessor processor;
        auto mono = celvane::PlaySettings {};
        // Mono is neither the default nor the legato of lead(), so falling back to the defaults
        // would show just as taking the damaged values would.
        mono.voiceMode = celvane::PlaySettings::VoiceMode::mono;
        processor.setPlay (mono);
        const auto before = stateOf (processor);
        EXPECT_FALSE (processor.restore (state, true, {}));
        EXPECT_EQ (stateOf (processor), before);
        EXPECT_TRUE (processor.playSettings() == mono);
    }

    // The undamaged copy is accepted, so each refusal above is the damage's.
    CelvaneProcessor processor;
    EXPECT_TRUE (processor.restore (source.snapshot(), true, {}));
    EXPECT_TRUE (processor.playSettings() == lead());
}

// The receiving instance is mono and the sending one legato, so a play setting carried over by a
// file, a comparison slot or a preset would show at once.
TEST (PlaySession, SoundsAndHostPresetsLeaveThePlaySettingsAlone)
{
    juce::TemporaryFile file (".clv");
    CelvaneProcessor processor;
    processor.setPlay (lead());
    ASSERT_TRUE (processor.writePatch (file.getFile()));
    EXPECT_FALSE (file.getFile().loadFileAsString().contains ("PLAY")) << "a sound file does not carry them";

    CelvaneProcessor other;
    auto mono = celvane::PlaySettings {};
    mono.voiceMode = celvane::PlaySettings::VoiceMode::mono;
    other.setPlay (mono);
    ASSERT_TRUE (other.readPatch (file.getFile()));
    EXPECT_TRUE (other.playSettings() == mono);

    // This state does contain a PLAY child with lead(), so the settings have to be passed over
    // here; in the sound file they were simply absent.
    other.restoreSound (stateOf (processor)); // a comparison slot holds a whole state
    EXPECT_TRUE (other.playSettings() == mono);
    const auto preset = CelvaneProcessor::factoryPreset (3);
    // The preset comes in through the same call as a saved session, which would replace the play
    // settings, so restoring has to tell the two apart.
    restoreBlock (other, preset);
    EXPECT_TRUE (other.playSettings() == mono);
    other.factory (5);
    EXPECT_TRUE (other.playSettings() == mono);
}

// The same chord is played in all three modes. Poly is the control: its three keys prove that the
// chord is really built, so the single key in the other modes is the mode's doing.
TEST (PlaySession, AChordPlaysItsTopToneInTheMonoModes)
{
    for (const auto mode : { celvane::PlaySettings::VoiceMode::poly, celvane::PlaySettings::VoiceMode::mono,
                             celvane::PlaySettings::VoiceMode::legato })
    {
        SCOPED_TRACE ((int) mode);
        CelvaneProcessor processor;
        setParameter (processor, "playMode", celvane::Harmony::fixedChord);
        setParameter (processor, "chordTones", 2); // three tones
        processor.prepareToPlay (48000.0, 512);
        celvane::PlaySettings s;
        s.voiceMode = mode;
        processor.setPlay (s);
        renderBlock (processor, 64);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        renderBlock (processor, 512, midi);
        // 4800 samples are 0.1 seconds at 48 kHz.
        renderBlock (processor, 4800); // past every strum gap
        const auto keys = soundingKeys (processor);
        if (mode == celvane::PlaySettings::VoiceMode::poly)
        {
            EXPECT_EQ (keys.size(), 3);
            continue;
        }
        // With exactly one key in the set, lowest() is that key, and being above 60 it can't be
        // the root.
        ASSERT_EQ (keys.size(), 1);
        EXPECT_GT (keys.lowest(), 60) << "the top tone of a chord on 60";
        EXPECT_EQ (processor.activeVoices.load(), 1);
    }
}

TEST (PlaySession, TheSequencerPlaysThroughTheOneVoice)
{
    for (const auto mode : { celvane::PlaySettings::VoiceMode::mono, celvane::PlaySettings::VoiceMode::legato })
    {
        SCOPED_TRACE ((int) mode);
        CelvaneProcessor processor;
        // The clock is set after the pattern is loaded, so this value stands whatever the pattern
        // brings with it.
        processor.sequence.load (5);
        processor.sequence.set ("seqClock", 1.0f); // internal clock
        celvane::PlaySettings s;
        s.voiceMode = mode;
        processor.setPlay (s);
        processor.prepareToPlay (48000.0, 512);
        int mostVoices = 0;
        float loudest = 0.0f;
        theory::KeySet heard;
        // 200 blocks of 512 are 102400 samples, about 2.1 seconds at 48 kHz. Voices and keys are
        // read once after each block and gathered over the whole run.
        for (int b = 0; b < 200; ++b) // about two seconds
        {
            const auto buffer = renderBlock (processor, 512);
            loudest = juce::jmax (loudest, buffer.getMagnitude (0, 0, 512));
            mostVoices = juce::jmax (mostVoices, processor.activeVoices.load());
            const auto keys = soundingKeys (processor);
            // A negative key ends the walk, which also skips the loop when no key is sounding
            // between two notes.
            for (int k = keys.lowest(); k >= 0; k = keys.above (k))
                heard.set (k, true);
        }
        // The voice limit alone would also hold for silence or for one stuck note; the level and
        // the number of different keys rule those out.
        EXPECT_GT (loudest, 0.01f);
        EXPECT_LE (mostVoices, 1);
        EXPECT_GT (heard.size(), 1) << "the pattern's notes follow one another";
    }
}
