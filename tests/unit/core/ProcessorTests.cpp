/*
 * Unit tests for CantabelAudioProcessor, written with GoogleTest. FakeClock installs readFakeNow
 * through Clock::setOverrides, so every millisecond reading the processor takes is the value a
 * test last set. runBlock sends one silent block through processBlock, and HostListener counts the
 * audioProcessorChanged calls the processor makes. The tests check the processor's fixed answers
 * to the host, its accepted bus layouts and its pass-through of audio and MIDI. They also check
 * how a block records the play head, the 500 ms host-playing timeout across counter wrap, which
 * actions raise stateRevision or notify the host, and lyric parsing and line look-up.
 */
#include "CantabelAudioProcessor.h"
#include "Clock.h"
#include "TestPlayHead.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

using cantabel::test::TestPlayHead;

namespace
{
// The value the clock override reports. FakeClock::set writes it and readFakeNow reads it, both as
// atomic operations.
std::atomic<juce::uint32> fakeNow { 0 };
// A plain capture-free function, so it can be handed to Clock::setOverrides and read the shared
// global instead of holding state of its own.
juce::uint32 readFakeNow() noexcept { return fakeNow.load(); }

/** Drives the millisecond counter by hand for the length of a test. */
class FakeClock
{
public:
    // The start value is stored before the override is installed, so the very first reading
    // already sees it. The second override is passed as nullptr.
    explicit FakeClock (juce::uint32 start) { set (start); cantabel::Clock::setOverrides (readFakeNow, nullptr); }
    // Clears both overrides whatever was installed, so later tests read the real counter. Two
    // FakeClocks alive at once would undo each other.
    ~FakeClock() { cantabel::Clock::setOverrides (nullptr, nullptr); }
    void set (juce::uint32 ms) { fakeNow = ms; }
};

/** Counts the host notifications and remembers the flags of the last one. */
struct HostListener final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    // Counts every call and copies its details, so tests can check the flags of the most recent
    // notification.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        ++changes;
        last = details;
    }

    int changes = 0;
    ChangeDetails last;
};

// Two channels by default match the processor's default stereo layout. The buffer is cleared and
// the MIDI buffer is empty, so only the play head and clock side effects matter.
void runBlock (CantabelAudioProcessor& p, int channels = 2, int samples = 64)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}
} // namespace

TEST (ProcessorIdentity, AnswersTheHostAsAnEffectWithoutMidiOrTail)
{
    CantabelAudioProcessor p;
    EXPECT_EQ (p.getName(), "Cantabel");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_TRUE (p.getParameters().isEmpty());
    EXPECT_EQ (p.getBypassParameter(), nullptr);
}

// A positionSeconds of -1 is the value kept until a host reports a time, as the play-head sequence
// test shows. A stateRevision of 0 is the baseline that later tests subtract from.
TEST (ProcessorIdentity, StartsWithTheDefaultSettings)
{
    CantabelAudioProcessor p;
    EXPECT_EQ (p.fontFamily, "<Sans-Serif>");
    EXPECT_EQ (p.fontColour.getARGB(), 0xFFE0E0E0u);
    EXPECT_EQ (p.editFontSize, 16.0f);
    EXPECT_EQ (p.displayBackgroundColour.getARGB(), 0xFF000000u);
    EXPECT_EQ (p.displayStyle, singleLine);
    EXPECT_EQ (p.editModeWindowWidth, 600);
    EXPECT_EQ (p.editModeWindowHeight, 500);
    EXPECT_EQ (p.displayModeWindowWidth, 1080);
    EXPECT_EQ (p.displayModeWindowHeight, 800);
    EXPECT_FALSE (p.proportionalDisplayText);
    EXPECT_FALSE (p.showClock);
    EXPECT_FALSE (p.remoteServerEnabled);
    EXPECT_EQ (p.remoteServerPort, 8080);
    EXPECT_FALSE (p.isPlaying.load());
    EXPECT_EQ (p.positionSeconds.load(), -1.0);
    EXPECT_EQ (p.lastProcessMs.load(), 0u);
    EXPECT_TRUE (p.rawLyricText.isEmpty());
    EXPECT_TRUE (p.timedLines.empty());
    EXPECT_TRUE (p.displayText.rows.empty());
    EXPECT_FALSE (p.displayText.hasTimedLines);
    EXPECT_EQ (p.stateRevision.load(), 0);
    EXPECT_FALSE (p.isHostPlaying());
}

// Out-of-range indices such as -1 and 99 are included. The name and index must stay the same, and
// stateRevision must not move.
TEST (ProcessorPrograms, OneNamedProgramThatNothingChanges)
{
    CantabelAudioProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");

    for (int index : { 0, 1, -1, 99 })
    {
        p.setCurrentProgram (index);
        p.changeProgramName (index, "Renamed");
        EXPECT_EQ (p.getCurrentProgram(), 0);
        EXPECT_EQ (p.getProgramName (0), "Default");
        EXPECT_EQ (p.getProgramName (index), "Default");
    }
    EXPECT_EQ (p.stateRevision.load(), 0);
}

TEST (ProcessorBuses, OneStereoInputAndOutputByDefault)
{
    CantabelAudioProcessor p;
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_TRUE (p.getBus (true, 0)->isEnabled());
    EXPECT_TRUE (p.getBus (false, 0)->isEnabled());
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);
}

// A nullopt bus is left out of the layout altogether, which differs from a bus that is present but
// disabled. Both the check helper and the override must give the same answer for every case.
TEST (ProcessorBuses, AcceptsOnlyMonoOrStereoWithInputEqualToOutput)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* name;
        std::optional<Set> in, out; // nullopt: no bus at all
        bool supported;
    };
    const Case cases[] = {
        { "mono/mono", Set::mono(), Set::mono(), true },
        { "stereo/stereo", Set::stereo(), Set::stereo(), true },
        { "mono/stereo", Set::mono(), Set::stereo(), false },
        { "stereo/mono", Set::stereo(), Set::mono(), false },
        { "5.1/5.1", Set::create5point1(), Set::create5point1(), false },
        { "quad/quad", Set::quadraphonic(), Set::quadraphonic(), false },
        { "LCR/stereo", Set::createLCR(), Set::stereo(), false },
        { "disabled in", Set::disabled(), Set::stereo(), false },
        { "disabled out", Set::stereo(), Set::disabled(), false },
        { "both disabled", Set::disabled(), Set::disabled(), false },
        { "no input bus", std::nullopt, Set::stereo(), false },
        { "no output bus", Set::stereo(), std::nullopt, false },
        { "no buses", std::nullopt, std::nullopt, false },
    };

    CantabelAudioProcessor p;
    for (const auto& c : cases)
    {
        // Starts empty, and only the buses a case names are added.
        juce::AudioProcessor::BusesLayout layout;
        if (c.in)
            layout.inputBuses.add (*c.in);
        if (c.out)
            layout.outputBuses.add (*c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.supported) << c.name;
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.supported) << c.name;
    }

    // An accepted layout is applied, giving one output channel. The rejected mono-in, stereo-out
    // layout must leave that count at 1.
    EXPECT_TRUE (p.setBusesLayout ({ { Set::mono() }, { Set::mono() } }));
    EXPECT_EQ (p.getTotalNumOutputChannels(), 1);
    EXPECT_FALSE (p.setBusesLayout ({ { Set::mono() }, { Set::stereo() } }));
    EXPECT_EQ (p.getTotalNumOutputChannels(), 1);
}

// Each step keeps what the step before it recorded. With no play head or no position, both
// isPlaying and the time are kept. A position without a time updates isPlaying but keeps the
// seconds. So step two reports playing with -1, and stopping at 13.0 then holds 13.0 through the
// next step.
TEST (ProcessorBlock, RecordsThePlayheadAsTheHostReportsIt)
{
    enum class Host { none, noPosition, position };
    struct Step
    {
        const char* name;
        Host host;
        bool playing;
        std::optional<double> time;
        bool expectPlaying;
        double expectSeconds;
    };
    // One processor through the whole sequence: each step starts from the one before.
    const Step steps[] = {
        { "no play head", Host::none, false, {}, false, -1.0 },
        { "position without a time before any time", Host::position, true, {}, true, -1.0 },
        { "plays at 12.5 s", Host::position, true, 12.5, true, 12.5 },
        { "play head without a position", Host::noPosition, false, {}, true, 12.5 },
        { "no play head again", Host::none, false, {}, true, 12.5 },
        { "stops", Host::position, false, 13.0, false, 13.0 },
        { "stopped, position without a time", Host::position, false, {}, false, 13.0 },
        { "pre-roll keeps the negative time", Host::position, true, -0.75, true, -0.75 },
        { "plays at 0", Host::position, true, 0.0, true, 0.0 },
    };

    FakeClock clock (1000);
    CantabelAudioProcessor p;
    TestPlayHead head;
    // Mirrors the fake clock. Incrementing before each step gives every block a distinct stamp, so
    // lastProcessMs proves that this block wrote it.
    juce::uint32 ms = 1000;

    for (const auto& s : steps)
    {
        clock.set (++ms);
        if (s.host == Host::none)
            p.setPlayHead (nullptr);
        else
        {
            if (s.host == Host::position)
                head.set (s.playing, s.time);
            else
                head.clear();
            p.setPlayHead (&head);
        }

        runBlock (p);
        EXPECT_EQ (p.lastProcessMs.load(), ms) << s.name;
        EXPECT_EQ (p.isPlaying.load(), s.expectPlaying) << s.name;
        EXPECT_EQ (p.getPositionSeconds(), s.expectSeconds) << s.name;
        EXPECT_EQ (p.isHostPlaying(), s.expectPlaying) << s.name;
    }
    // Play-head changes alone never count as a state change.
    EXPECT_EQ (p.stateRevision.load(), 0);
}

// Calling updatePlayheadInfo directly must stamp the clock, set the flag and time, and query the
// head exactly once, just as a block does.
TEST (ProcessorBlock, UpdatePlayheadInfoDoesWhatTheBlockRecords)
{
    FakeClock clock (4242);
    CantabelAudioProcessor p;
    TestPlayHead head;
    head.set (true, 3.25);
    p.setPlayHead (&head);
    p.updatePlayheadInfo();
    EXPECT_EQ (p.lastProcessMs.load(), 4242u);
    EXPECT_TRUE (p.isPlaying.load());
    EXPECT_EQ (p.getPositionSeconds(), 3.25);
    EXPECT_EQ (head.queries, 1);
}

TEST (ProcessorBlock, AsksThePlayHeadOnceWithDenormalsFlushedAndRestoresTheModes)
{
    CantabelAudioProcessor p;
    TestPlayHead head;
    head.set (true, 1.0);
    p.setPlayHead (&head);

    // A precondition: if denormals were already off on this thread, the restore check at the end
    // would prove nothing.
    ASSERT_FALSE (juce::FloatVectorOperations::areDenormalsDisabled());
    runBlock (p);
    EXPECT_EQ (head.queries, 1);
    EXPECT_TRUE (head.denormalsDisabledWhenAsked);
    EXPECT_FALSE (juce::FloatVectorOperations::areDenormalsDisabled());
}

// memcmp is used because == would treat -0.0 as equal to 0.0 and NaN as unequal to itself, so only
// a bytewise match shows that samples passed through untouched.
TEST (ProcessorBlock, PassesAudioAndMidiThroughBitIdentical)
{
    CantabelAudioProcessor p;
    TestPlayHead head;
    head.set (true, 2.0);
    p.setPlayHead (&head);

    juce::Random random (20261215);
    juce::AudioBuffer<float> buffer (2, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
    // Denormals, signed zero, infinities and a NaN must come out as they went in.
    const float specials[] = { 1.0e-40f, -1.0e-42f, -0.0f, std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };
    // i % 2 alternates the channels and i * 7 spreads the positions. For example, i = 5 puts the
    // NaN at channel 1, sample 35.
    for (int i = 0; i < (int) std::size (specials); ++i)
        buffer.setSample (i % 2, i * 7, specials[i]);

    // A copy taken before processing, used as the reference for the bytewise comparison.
    juce::AudioBuffer<float> original (buffer);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);

    p.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (buffer.getReadPointer (ch), original.getReadPointer (ch),
                                sizeof (float) * (size_t) buffer.getNumSamples()), 0) << "channel " << ch;
    ASSERT_EQ (midi.getNumEvents(), 1);
    EXPECT_TRUE ((*midi.begin()).getMessage().isNoteOn());
}

namespace
{
/** The real block processing on a layout that the processor itself refuses, so that outputs
    beyond the inputs exist. */
struct AnyLayoutProcessor final : CantabelAudioProcessor
{
    // Accepts every layout, so setBusesLayout can build more output channels than inputs, which
    // the real check refuses.
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
};
} // namespace

// Each output channel is filled with 0.5 + ch. Channels below the input count must keep their
// value, and the rest must be zeroed. For mono to stereo, channel 0 stays 0.5 and channel 1
// becomes 0. A disabled input gives zero input channels, so every channel is cleared.
TEST (ProcessorBlock, ClearsOutputsBeyondTheInputsAndKeepsTheInputs)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
    };
    const Case cases[] = { { Set::mono(), Set::stereo() }, { Set::disabled(), Set::stereo() },
                           { Set::stereo(), Set::create5point1() } };

    for (const auto& c : cases)
    {
        AnyLayoutProcessor p;
        ASSERT_TRUE (p.setBusesLayout ({ { c.in }, { c.out } }));
        const int ins = p.getTotalNumInputChannels(), outs = p.getTotalNumOutputChannels();
        ASSERT_LT (ins, outs);

        juce::AudioBuffer<float> buffer (outs, 128);
        for (int ch = 0; ch < outs; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f + (float) ch, 128);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);

        for (int ch = 0; ch < outs; ++ch)
        {
            const float expected = ch < ins ? 0.5f + (float) ch : 0.0f;
            // A min/max range that collapses to one value shows that every one of the 128 samples
            // equals the expected value.
            EXPECT_EQ (buffer.findMinMax (ch, 0, 128), juce::Range<float> (expected, expected))
                << c.in.getDescription() << " -> " << c.out.getDescription() << ", channel " << ch;
        }
    }
}

// Elapsed time is checked as unsigned 32-bit arithmetic. 0xFFFFFF00 + 500 wraps to 244, and 244 -
// 0xFFFFFF00 is still 500 modulo 2^32. In the same way, a block at 0xFFFFFFFF asked about at 499
// is exactly 500 ms old, so it still counts as playing.
TEST (ProcessorHostPlaying, FollowsTheFlagUntilMoreThan500msPassWithoutABlock)
{
    struct Case
    {
        const char* name;
        juce::uint32 blockMs;
        juce::uint32 askMs;
        bool hostPlays;
        bool expected;
    };
    const Case cases[] = {
        { "same millisecond", 1000, 1000, true, true },
        { "499 ms later", 1000, 1499, true, true },
        { "exactly 500 ms later", 1000, 1500, true, true },
        { "501 ms later", 1000, 1501, true, false },
        { "an hour later", 1000, 1000 + 3600000, true, false },
        { "host stopped", 1000, 1100, false, false },
        { "across the wrap, 500 ms", 0xFFFFFF00u, 0xFFFFFF00u + 500u, true, true },
        { "across the wrap, 501 ms", 0xFFFFFF00u, 0xFFFFFF00u + 501u, true, false },
        { "block at the last millisecond before the wrap", 0xFFFFFFFFu, 499u, true, true },
        { "block at 0 after the wrap", 0u, 500u, true, true },
    };

    for (const auto& c : cases)
    {
        // A fresh clock and processor for each case. The previous FakeClock is destroyed at the
        // end of each iteration, which removes its override.
        FakeClock clock (c.blockMs);
        CantabelAudioProcessor p;
        TestPlayHead head;
        head.set (c.hostPlays, 1.0);
        p.setPlayHead (&head);
        runBlock (p);

        clock.set (c.askMs);
        EXPECT_EQ (p.isHostPlaying(), c.expected) << c.name;
    }
}

// The values 0 and 100 lie within 500 ms of lastProcessMs's initial 0, so these cases check that a
// timestamp alone does not make the host count as playing.
TEST (ProcessorHostPlaying, FalseBeforeTheFirstBlock)
{
    for (juce::uint32 now : { 0u, 100u, 5000u, 0xFFFFFFFFu })
    {
        FakeClock clock (now);
        CantabelAudioProcessor p;
        EXPECT_FALSE (p.isHostPlaying()) << now;
    }
}

// setLyricText raises the revision by 2 but notifies the host once, even for unchanged or empty
// text. reparseLyrics and a valid restore raise the revision by 1 without notifying. Saving, a bad
// block, processing and look-ups change nothing.
TEST (ProcessorRevision, CountsEveryChangeAndTellsTheHostWhereItShould)
{
    struct Case
    {
        const char* name;
        std::function<void (CantabelAudioProcessor&)> action;
        int revisions;
        int notifications;
    };
    // An immediately invoked lambda builds one valid state block from a default processor. The
    // block is shared, const, by the restore case.
    const auto validState = []
    {
        CantabelAudioProcessor source;
        juce::MemoryBlock block;
        source.getStateInformation (block);
        return block;
    }();

    const Case cases[] = {
        { "markStateChanged", [] (auto& p) { p.markStateChanged(); }, 1, 1 },
        { "setLyricText", [] (auto& p) { p.setLyricText ("[00:01.00] One"); }, 2, 1 },
        { "setLyricText, unchanged text", [] (auto& p) { p.setLyricText (p.rawLyricText); }, 2, 1 },
        { "setLyricText, empty", [] (auto& p) { p.setLyricText ({}); }, 2, 1 },
        { "reparseLyrics", [] (auto& p) { p.reparseLyrics(); }, 1, 0 },
        { "restore", [&] (auto& p) { p.setStateInformation (validState.getData(), (int) validState.getSize()); }, 1, 0 },
        { "save", [] (auto& p) { juce::MemoryBlock b; p.getStateInformation (b); }, 0, 0 },
        { "restore of a bad block", [] (auto& p) { p.setStateInformation ("VC2!", 4); }, 0, 0 },
        { "block processing", [] (auto& p) { runBlock (p); }, 0, 0 },
        { "look-ups", [] (auto& p) { p.findCurrentLineIndex (1.0); p.findLinesAround (1.0); p.isHostPlaying(); }, 0, 0 },
    };

    for (const auto& c : cases)
    {
        CantabelAudioProcessor p;
        // Gives the processor lines to re-parse and look up. This runs before the listener is
        // attached and the baseline is read, so it is not counted.
        p.setLyricText ("[00:00.50] Before");
        HostListener listener;
        p.addListener (&listener);
        const int before = p.stateRevision.load();

        c.action (p);

        EXPECT_EQ (p.stateRevision.load() - before, c.revisions) << c.name;
        EXPECT_EQ (listener.changes, c.notifications) << c.name;
        // The flags are checked only when a notification happened. Only nonParameterStateChanged
        // may be set.
        if (listener.changes > 0)
        {
            EXPECT_TRUE (listener.last.nonParameterStateChanged) << c.name;
            EXPECT_FALSE (listener.last.latencyChanged) << c.name;
            EXPECT_FALSE (listener.last.parameterInfoChanged) << c.name;
            EXPECT_FALSE (listener.last.programChanged) << c.name;
        }
        // Detached before p goes out of scope at the end of the iteration.
        p.removeListener (&listener);
    }
}

// timedLines is sorted by time, and its text keeps the space after the tag. The untagged intro and
// outro lines are left out. The display rows hold only the two timed lines, with " Second" first
// as it stands in the text.
TEST (ProcessorLyrics, SetLyricTextKeepsBothParsesInStepWithTheText)
{
    CantabelAudioProcessor p;
    const juce::String text = "intro\n[00:05.00] Second\n[00:01.00] First\noutro";
    p.setLyricText (text);
    EXPECT_EQ (p.rawLyricText, text);
    ASSERT_EQ (p.timedLines.size(), 2u);
    EXPECT_EQ (p.timedLines[0].text, " First");
    EXPECT_EQ (p.timedLines[1].text, " Second");
    ASSERT_EQ (p.displayText.rows.size(), 2u);
    EXPECT_EQ (p.displayText.rows[0].text, " Second");

    p.setLyricText ({});
    EXPECT_TRUE (p.timedLines.empty());
    EXPECT_FALSE (p.displayText.hasTimedLines);
}

// After sorting, the times are 1, 2, 2, 5. At t = 2.0 the index is 2, the later of the two equal
// times. Before 1.0 the index is -1, current is null and next is the first line. At or after 5.0,
// next is null.
TEST (ProcessorLookUp, FindsTheCurrentAndTheNextLine)
{
    struct Case
    {
        double t;
        int index;
        double current, next; // -1: none
    };
    const Case cases[] = {
        { -5.0, -1, -1.0, 1.0 }, { 0.5, -1, -1.0, 1.0 }, { 0.999, -1, -1.0, 1.0 },
        { 1.0, 0, 1.0, 2.0 },    { 1.5, 0, 1.0, 2.0 },   { 2.0, 2, 2.0, 5.0 },
        { 4.99, 2, 2.0, 5.0 },   { 5.0, 3, 5.0, -1.0 },  { 9.0, 3, 5.0, -1.0 },
    };

    CantabelAudioProcessor p;
    p.setLyricText ("[00:05.00] d\n[00:02.00] b\n[00:01.00] a\n[00:02.00] c");

    // Maps a missing line to -1 so it can be compared with the table.
    const auto timeOf = [] (const LyricLine* line) { return line == nullptr ? -1.0 : line->timeSeconds; };
    for (const auto& c : cases)
    {
        EXPECT_EQ (p.findCurrentLineIndex (c.t), c.index) << c.t;
        const auto [current, next] = p.findLinesAround (c.t);
        EXPECT_EQ (timeOf (current), c.current) << c.t;
        EXPECT_EQ (timeOf (next), c.next) << c.t;
        // Checks that current points into timedLines itself, not at a copy.
        if (c.index >= 0)
        {
            EXPECT_EQ (current, &p.timedLines[(size_t) c.index]) << c.t;
        }
    }
}

// With no lyrics, every time, including negative ones, gives -1 and two null pointers.
TEST (ProcessorLookUp, NoLinesGivesNothing)
{
    CantabelAudioProcessor p;
    for (double t : { -1.0, 0.0, 100.0 })
    {
        EXPECT_EQ (p.findCurrentLineIndex (t), -1);
        const auto [current, next] = p.findLinesAround (t);
        EXPECT_EQ (current, nullptr);
        EXPECT_EQ (next, nullptr);
    }
}
