// The editor's Remote Display feed against a real server on a loopback port, read by a raw
// event-stream client. The server numbers every song and position it is handed, so the tests
// can tell "nothing was handed over" from "not arrived yet".

#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace editortest;

namespace
{
/** A window whose Remote Display runs on a free port, with one stream open. */
struct FeedFixture : WindowFixture
{
    // The settings are set before open() so the window finds the Remote Display enabled on a free
    // port when it opens, and the two-line song gives the song payload content to check.
    FeedFixture() : WindowFixture (false)
    {
        processor.remoteServerEnabled = true;
        processor.remoteServerPort = freePort();
        processor.setLyricText ("[00:01.00]First line\n[00:02.00]Second line\n");
        open();
    }

    // Dereferences the editor's slot without a check, so callers need a filled slot, as every
    // FeedFixture has after open().
    RemoteServer& server() { return *probe->slot(); }
    juce::uint32 positions() { return RemoteServerTestAccess::positionCount (server()); }
    juce::uint32 songs() { return RemoteServerTestAccess::songCount (server()); }

    /** Songs the stream received before the next position that this call sends. */
    int songsBeforeNextPosition (StreamClient& stream)
    {
        // Offset into the received text before this call, so the count below sees only the song
        // events that arrive from here on.
        const auto from = stream.received.size();
        playHead.seconds += 7.0; // leaves any prediction: the next tick sends a position
        tick();
        // Waits for the position the server numbered last, the one this tick sent, so any song
        // handed over before it is already in the received text when counted.
        EXPECT_TRUE (stream.readPosition (positions()));
        return stream.count ("event: song", from);
    }
};
} // namespace

// The default fixture leaves the Remote Display off: after 40 ticks the slot stays empty and no
// song has been numbered.
TEST (RemoteFeed, DisabledRemoteDisplayHasNoServer)
{
    WindowFixture f;
    f.tick (40);
    EXPECT_EQ (f.probe->slot(), nullptr);
    EXPECT_EQ (f.probe->songSequence(), 0);
}

TEST (RemoteFeed, FirstTickHandsOverRevOneAndTheNoTimePosition)
{
    FeedFixture f;
    ASSERT_TRUE (f.server().isRunning());
    EXPECT_FALSE (f.server().hasSong()) << "nothing before the first tick";

    // The stream connects before the first tick so that tick's song and position reach it.
    StreamClient stream (f.processor.remoteServerPort);
    ASSERT_TRUE (stream.connected);
    f.tick();

    ASSERT_TRUE (stream.readPosition (1));
    EXPECT_NE (stream.received.find ("event: song\ndata: {\"v\": 1, \"rev\": 1, "), std::string::npos) << stream.received;
    EXPECT_NE (stream.received.find ("\"s\": \"Second line\""), std::string::npos) << stream.received;
    // seq 1 is the first position, t -1.000 is the no-time value, and p 0 is the same flag the
    // stopped state sends.
    EXPECT_NE (stream.received.find ("\"seq\":1,\"t\":-1.000,\"p\":0,"), std::string::npos) << stream.received;
    EXPECT_LT (stream.received.find ("event: song"), stream.received.find ("event: pos"));
}

TEST (RemoteFeed, SongPayloadsFollowTheContent)
{
    FeedFixture f;
    f.playHead.seconds = 1.0;
    StreamClient stream (f.processor.remoteServerPort);
    f.tick();
    ASSERT_TRUE (stream.readUntil ("\"rev\": 1,"));

    // A character typed and deleted between two ticks: the revision moved, the content did not.
    f.processor.setLyricText (f.processor.rawLyricText + "x");
    f.processor.setLyricText (f.processor.rawLyricText.dropLastCharacters (1));
    // The text made two revisions but ended where it started, so the editor sends no song yet
    // still records the newest revision it looked at.
    EXPECT_EQ (f.songsBeforeNextPosition (stream), 0);
    EXPECT_EQ (f.probe->songSequence(), 1);
    EXPECT_EQ (f.probe->lastSeenRevision(), f.processor.stateRevision.load());

    // A change, then back to the first content: each goes out under a new rev.
    const auto first = f.processor.rawLyricText;
    // rev counts the songs this window sent, not the processor's revisions: going back to the
    // first content still goes out as rev 3.
    f.processor.setLyricText ("[00:03.00] Other words\n");
    f.tick();
    ASSERT_TRUE (stream.readUntil ("\"rev\": 2,"));
    EXPECT_NE (stream.received.find ("Other words"), std::string::npos);
    f.processor.setLyricText (first);
    f.tick();
    ASSERT_TRUE (stream.readUntil ("\"rev\": 3,"));

    // A setting the payload carries counts as content.
    f.processor.showClock = true;
    // Setting showClock alone moves no revision, so markStateChanged is what makes the editor look
    // at the content again.
    f.processor.markStateChanged();
    f.tick();
    ASSERT_TRUE (stream.readUntil ("\"rev\": 4,"));
    EXPECT_NE (stream.received.find ("\"clock\": true"), std::string::npos);
    // Four songs: the first tick's, "Other words", the return to the first content, and the clock
    // change.
    EXPECT_EQ (f.songs(), 4u);
}

TEST (RemoteFeed, ModeSwitchChecksTheSongAndSendsNone)
{
    FeedFixture f;
    f.playHead.seconds = 1.0;
    StreamClient stream (f.processor.remoteServerPort);
    f.tick();
    ASSERT_TRUE (stream.readUntil ("\"rev\": 1,"));

    f.playHead.playing = true;
    const int revision = f.processor.stateRevision.load();
    ASSERT_EQ (f.ticksUntilSwitch(), 6);
    // The switch to Display Mode after six playing ticks marks one state change of its own.
    ASSERT_EQ (f.processor.stateRevision.load(), revision + 1);

    // The editor checks the song against that new revision, finds the content unchanged and sends
    // nothing.
    EXPECT_EQ (f.songsBeforeNextPosition (stream), 0);
    EXPECT_EQ (f.probe->lastSeenRevision(), revision + 1);
    EXPECT_EQ (f.probe->songSequence(), 1);
    EXPECT_EQ (f.songs(), 1u);
}

// Positions handed over per tick, as the server counts them.
TEST (RemoteFeed, PositionsFollowThePlayheadAtTheirRate)
{
    FeedFixture f;
    f.playHead.seconds = 10.0;
    f.tick();
    ASSERT_EQ (f.positions(), 1u);

    struct Step
    {
        const char* what;
        bool playing;
        double jumpSeconds;
        int ticks;
        juce::uint32 expectedPositions;
    };
    // Each step sets play state and jump, runs its ticks and expects that many new positions; e.g.
    // nine steady playing ticks at an unchanged time give 3, one every third tick.
    const Step steps[] = {
        { "stopped, time unchanged", false, 0.0, 5, 0 },
        { "start goes out at once", true, 0.0, 1, 1 },
        { "steady playback: every third tick", true, 0.0, 9, 3 },
        { "a jump beyond 0.25 s goes out at once", true, 3.0, 1, 1 },
        { "a jump of 0.2 s waits for the refresh", true, 0.2, 2, 0 },
        { "stop goes out at once", false, 0.0, 1, 1 },
        { "stopped, time unchanged again", false, 0.0, 4, 0 },
        { "stopped, the host moves the playhead", false, 1.5, 1, 1 },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        const auto before = f.positions();
        f.playHead.playing = step.playing;
        // Jumps add up from 10 s: 13.0 after the 3 s jump, 13.2 after the 0.2 s one, 14.7 at the
        // end.
        f.playHead.seconds += step.jumpSeconds;
        f.tick (step.ticks);
        EXPECT_EQ (f.positions() - before, step.expectedPositions);
    }

    // While stopped: one position for each tick whose time changed.
    const auto before = f.positions();
    // From 14.7 s: 20 changes (1), 20 does not (0), 21 (1), 22 (1), 22 (0), three in all.
    for (double t : { 20.0, 20.0, 21.0, 22.0, 22.0 })
    {
        f.playHead.seconds = t;
        f.tick();
    }
    EXPECT_EQ (f.positions() - before, 3u);
}

TEST (RemoteFeed, PlayingWithoutATimeSendsOnlyOnChanges)
{
    FeedFixture f;
    f.playHead.playing = true; // the host reports no time: -1.0 stays
    f.tick();
    const auto first = f.positions();
    // With no time the position cannot change, so ten playing ticks send nothing; the stop is a
    // change and sends one.
    f.tick (10);
    EXPECT_EQ (f.positions(), first);
    f.playHead.playing = false;
    f.tick();
    EXPECT_EQ (f.positions(), first + 1);
}

TEST (RemoteFeed, HostThatStopsDeliveringBlocksSendsTheStoppedState)
{
    FeedFixture f;
    f.playHead.playing = true;
    f.playHead.seconds = 4.0;
    StreamClient stream (f.processor.remoteServerPort);
    f.tick (3);

    f.hostProcessing = false;
    // The playhead still says playing, yet with the host processing nothing the editor must hand
    // over a stopped position within these 16 ticks.
    f.tick (16);
    ASSERT_TRUE (stream.readPosition (f.positions()));
    // Only the newest position is checked, from the last "event: pos" onward.
    const auto last = stream.received.rfind ("event: pos");
    EXPECT_NE (stream.received.find ("\"p\":0,", last), std::string::npos);
}

TEST (RemoteFeed, ReplacedServerGetsTheCurrentPayloadUnderTheSameRev)
{
    FeedFixture f;
    f.playHead.seconds = 2.0;
    f.tick();
    ASSERT_EQ (f.probe->songSequence(), 1);

    // As the Remote Display Settings window does: the old one goes, a new one takes the slot.
    f.probe->slot().reset();
    const int port = freePort();
    f.probe->slot() = std::make_unique<RemoteServer> (port);
    ASSERT_TRUE (f.server().isRunning());
    StreamClient stream (port);
    f.tick();

    ASSERT_TRUE (stream.readPosition (1));
    EXPECT_NE (stream.received.find ("\"rev\": 1,"), std::string::npos);
    EXPECT_NE (stream.received.find ("\"t\":2.000,"), std::string::npos);
    // The new server gets the current song under rev 1 and the current time 2.000, and
    // songSequence stays 1: nothing is counted as a new song.
    EXPECT_EQ (f.probe->songSequence(), 1);
}

TEST (RemoteFeed, NewWindowStartsAtRevOne)
{
    FeedFixture f;
    f.processor.setLyricText ("[00:05.00] Changed\n");
    f.tick();
    f.processor.setLyricText ("[00:06.00] Changed again\n");
    f.tick();
    ASSERT_EQ (f.probe->songSequence(), 2);

    // Closing and reopening starts the song numbering over, so after two songs the new window's
    // first is rev 1 again.
    f.close();
    f.open();
    StreamClient stream (f.processor.remoteServerPort);
    f.tick();
    ASSERT_TRUE (stream.readUntil ("\"rev\": 1,"));
}

TEST (RemoteFeed, PortHeldByAnotherSocketFailsOnceAndIsNotRetried)
{
    PortHolder holder;
    WindowFixture f (false);
    f.processor.remoteServerEnabled = true;
    f.processor.remoteServerPort = holder.port;
    HostNotifications host (f.processor);
    const int revision = f.processor.stateRevision.load();

    f.open();
    // The failed server stays in the slot, its startError kept; the setting is switched off with
    // one host notification and one revision.
    ASSERT_NE (f.probe->slot(), nullptr);
    auto* failed = f.probe->slot().get();
    EXPECT_FALSE (failed->isRunning());
    EXPECT_TRUE (failed->startError.isNotEmpty());
    EXPECT_FALSE (f.processor.remoteServerEnabled);
    EXPECT_EQ (host.count, 1);
    EXPECT_EQ (f.processor.stateRevision.load(), revision + 1);

    f.tick (40); // two re-checks
    // The failed server is neither replaced nor retried across the re-checks, and no song is
    // numbered for it.
    EXPECT_EQ (f.probe->slot().get(), failed);
    EXPECT_EQ (host.count, 1);
    EXPECT_EQ (f.probe->songSequence(), 0) << "no payload for a failed server";

    f.close();
    f.open();
    // Reopening finds the setting off, so no server is made at all.
    EXPECT_EQ (f.probe->slot(), nullptr) << "reopening does not retry";
    f.tick (20);
    EXPECT_EQ (f.probe->slot(), nullptr);
}

TEST (RemoteFeed, ColourToHexDropsAlpha)
{
    // Alpha is dropped and each channel becomes two lowercase hex digits, leading zeros kept:
    // 0xFF0A0B0C gives "#0a0b0c", and alpha 0x00 or 0x80 changes nothing.
    const std::pair<juce::uint32, const char*> cases[] = {
        { 0xFFE0E0E0, "#e0e0e0" },
        { 0x00E0E0E0, "#e0e0e0" },
        { 0xFF000000, "#000000" },
        { 0xFF0A0B0C, "#0a0b0c" },
        { 0x80FFFFFF, "#ffffff" },
    };
    for (const auto& [argb, hex] : cases)
        EXPECT_EQ (CantabelAudioProcessorEditor::colourToHex (juce::Colour (argb)), juce::String (hex)) << std::hex << argb;
}

TEST (RemoteFeed, ClosingTheWindowStopsTheServerAndFreesThePort)
{
    FeedFixture f;
    const int port = f.processor.remoteServerPort;
    f.close();

    // Binding a new server on the same port shows the closed window's server let the port go.
    RemoteServer again (port);
    EXPECT_TRUE (again.isRunning()) << again.startError;
}

TEST (RemoteFeed, EnableInTheSettingsWindowFillsTheEditorsSlot)
{
    WindowFixture f;
    f.processor.remoteServerPort = freePort();
    // The settings window opens on the desktop and its "Enable" toggle is found by name there, as
    // a user would click it.
    f.probe->editPanel().openRemoteSettings();
    auto* enable = findOnDesktop<juce::ToggleButton> ("Enable");
    ASSERT_NE (enable, nullptr);

    click (*enable);
    // Enabling in the settings window fills the editor's own slot, and the editor's next tick
    // sends rev 1 to the new server.
    ASSERT_NE (f.probe->slot(), nullptr);
    ASSERT_TRUE (f.probe->slot()->isRunning());
    StreamClient stream (f.processor.remoteServerPort);
    f.tick();
    EXPECT_TRUE (stream.readUntil ("\"rev\": 1,"));

    click (*enable);
    // The second click empties the slot; the tick after it must cope with no server.
    EXPECT_EQ (f.probe->slot(), nullptr);
    f.tick();
}
