// Remote Display Settings: "Enable", the port field, the address list, the status and the count,
// against real servers on loopback ports.

#include "EditorTestSupport.h"
#include "SettingsProbes.h"
#include "TextWidth.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace editortest;
using cantabel::internal::RemoteSettingsContent;
using cantabel::internal::RemoteSettingsProbe;

namespace
{
// Owns the processor and the server slot that RemoteSettingsContent writes into; passing &slot
// lets the content create, replace or clear the server as its buttons and port field do.
struct RemoteFixture
{
    RemoteFixture()
    {
        processor.remoteServerPort = freePort();
        content = std::make_unique<RemoteSettingsContent> (processor, &slot);
        probe = std::make_unique<RemoteSettingsProbe> (RemoteSettingsProbe { *content });
    }

    // The content goes first, then the server, both before the processor they refer to.
    ~RemoteFixture()
    {
        content.reset();
        slot.reset();
    }

    // Selecting all and inserting replaces the field's text as typing would, through the field's
    // input filter, but without Return, so nothing is committed yet.
    void typePort (const juce::String& text)
    {
        probe->portEditor().selectAll();
        probe->portEditor().insertTextAtCaret (text);
    }

    // Calls the Return handler directly; this is the step that commits or rejects the typed port.
    void pressReturn() { probe->portEditor().onReturnKey(); }

    CantabelAudioProcessor processor;
    std::unique_ptr<RemoteServer> slot;
    std::unique_ptr<RemoteSettingsContent> content;
    std::unique_ptr<RemoteSettingsProbe> probe;
};

// Status text colours the tests expect: the first after a failed start, the second while running.
const juce::Colour errorColour { 0xffff4500 };
const juce::Colour textColour { 0xffe0e0e0 };
} // namespace

TEST (RemoteSettings, OpensWithTheSettingsAndNoServer)
{
    RemoteFixture f;
    // A fresh window is 440 by 240 with no server, the current port in the field, empty status and
    // count, and no state change made by opening it.
    EXPECT_EQ (f.content->getBounds(), juce::Rectangle<int> (0, 0, 440, 240));
    EXPECT_FALSE (f.probe->enableToggle().getToggleState());
    EXPECT_EQ (f.probe->portEditor().getText(), juce::String (f.processor.remoteServerPort));
    EXPECT_TRUE (f.probe->statusLabel().getText().isEmpty());
    EXPECT_TRUE (f.probe->clientCountLabel().getText().isEmpty());
    EXPECT_EQ (f.processor.stateRevision.load(), 0);

    // Linux lists the loopback address too; it is never offered.
    const auto addresses = f.probe->addressLabel().getText();
    EXPECT_FALSE (addresses.contains ("127.0.0.1"));
    EXPECT_FALSE (addresses.contains ("0.0.0.0"));
    for (const auto& line : juce::StringArray::fromLines (addresses))
        EXPECT_TRUE (line == "No network address found."
                     || (line.startsWith ("http://") && line.endsWith (":" + juce::String (f.processor.remoteServerPort))))
            << line;
}

TEST (RemoteSettings, PortTypedWithoutReturnCountsWhenEnabling)
{
    RemoteFixture f;
    const int port = freePort();
    f.typePort (juce::String (port));
    // The port was typed but never committed with Return; Enable still reads the field, so the
    // server starts on it and the setting takes it.
    click (f.probe->enableToggle());

    ASSERT_NE (f.slot, nullptr);
    EXPECT_TRUE (f.slot->isRunning());
    EXPECT_EQ (f.slot->port, port);
    EXPECT_EQ (f.processor.remoteServerPort, port);
    EXPECT_TRUE (f.processor.remoteServerEnabled);
    EXPECT_TRUE (f.probe->enableToggle().getToggleState());
    EXPECT_TRUE (f.probe->statusLabel().getText().startsWith ("Running - remotes can open the page and show the lyrics live"));
    EXPECT_EQ (f.probe->statusLabel().findColour (juce::Label::textColourId), textColour);
    EXPECT_EQ (f.probe->clientCountLabel().getText(), "0 of 3 Remotes Connected");
    // Skipped on a machine that has no network address to list.
    if (! f.probe->addressLabel().getText().startsWith ("No network"))
        EXPECT_TRUE (f.probe->addressLabel().getText().contains (":" + juce::String (port)));

    // The second click stops the server, empties the slot, switches the setting off and clears the
    // status.
    click (f.probe->enableToggle());
    EXPECT_EQ (f.slot, nullptr);
    EXPECT_FALSE (f.processor.remoteServerEnabled);
    EXPECT_TRUE (f.probe->statusLabel().getText().isEmpty());
}

TEST (RemoteSettings, EnablingOnAPortInUseShowsTheErrorAndFallsBack)
{
    PortHolder holder;
    RemoteFixture f;
    HostNotifications host (f.processor);
    f.typePort (juce::String (holder.port));
    click (f.probe->enableToggle());

    // The failed server stays in the slot so its startError can be shown, while the toggle and the
    // setting fall back to off.
    ASSERT_NE (f.slot, nullptr);
    EXPECT_FALSE (f.slot->isRunning());
    EXPECT_FALSE (f.probe->enableToggle().getToggleState());
    EXPECT_FALSE (f.processor.remoteServerEnabled);
    EXPECT_EQ (f.processor.remoteServerPort, holder.port);
    EXPECT_EQ (f.probe->statusLabel().getText(), f.slot->startError);
    EXPECT_TRUE (f.slot->startError.isNotEmpty());
    EXPECT_EQ (f.probe->statusLabel().findColour (juce::Label::textColourId), errorColour);
    EXPECT_TRUE (f.probe->clientCountLabel().getText().isEmpty());
    EXPECT_EQ (host.count, 2) << "the port, then the setting";

    // A port change after the failure restarts nothing; the error stays until "Enable".
    auto* failed = f.slot.get();
    const int other = freePort();
    f.typePort (juce::String (other));
    f.pressReturn();
    // Return after a failure keeps the failed server and its error; only the address list follows
    // the new port.
    EXPECT_EQ (f.slot.get(), failed);
    EXPECT_EQ (f.probe->statusLabel().getText(), failed->startError);
    if (! f.probe->addressLabel().getText().startsWith ("No network"))
        EXPECT_TRUE (f.probe->addressLabel().getText().contains (":" + juce::String (other)));

    // Enable then starts a server on the newer port and the status colour goes back to the normal
    // text colour.
    click (f.probe->enableToggle());
    ASSERT_NE (f.slot, nullptr);
    EXPECT_TRUE (f.slot->isRunning());
    EXPECT_EQ (f.probe->statusLabel().findColour (juce::Label::textColourId), textColour);
}

TEST (RemoteSettings, PortChangeRestartsARunningServerOnlyWhenItDiffers)
{
    RemoteFixture f;
    click (f.probe->enableToggle());
    ASSERT_TRUE (f.slot != nullptr && f.slot->isRunning());
    auto* first = f.slot.get();
    const int firstPort = f.slot->port;

    HostNotifications host (f.processor);
    const int revision = f.processor.stateRevision.load();
    f.typePort (juce::String (firstPort));
    f.pressReturn();
    // Return on the port already in use keeps the running server, but still counts as one host
    // notification and one revision.
    EXPECT_EQ (f.slot.get(), first) << "same port: no restart";
    EXPECT_EQ (host.count, 1);
    EXPECT_EQ (f.processor.stateRevision.load(), revision + 1);

    const int secondPort = freePort();
    f.typePort (juce::String (secondPort));
    f.pressReturn();
    ASSERT_NE (f.slot, nullptr);
    EXPECT_TRUE (f.slot->isRunning());
    EXPECT_EQ (f.slot->port, secondPort);
    EXPECT_TRUE (f.processor.remoteServerEnabled);

    // A new server binding the first port shows the replaced server released it.
    RemoteServer onTheOldPort (firstPort);
    EXPECT_TRUE (onTheOldPort.isRunning()) << "the old server let its port go";
}

TEST (RemoteSettings, PortChangeWhileTheToggleShowsOffStopsTheServer)
{
    RemoteFixture f;
    click (f.probe->enableToggle());
    ASSERT_TRUE (f.slot != nullptr && f.slot->isRunning());

    // A restore switched the setting off while the window was open; the server kept running.
    f.processor.remoteServerEnabled = false;
    // The timer makes the toggle follow the setting but leaves the running server alone.
    f.probe->timerTick();
    EXPECT_FALSE (f.probe->enableToggle().getToggleState());
    ASSERT_TRUE (f.slot != nullptr && f.slot->isRunning()) << "following the setting stops nothing";

    f.typePort (juce::String (freePort()));
    f.pressReturn();
    // A port change while the toggle shows off stops the server and empties the slot rather than
    // restarting it.
    EXPECT_EQ (f.slot, nullptr);
    EXPECT_FALSE (f.processor.remoteServerEnabled);
}

TEST (RemoteSettings, EnableReplacesAServerStillRunningOnTheSamePort)
{
    RemoteFixture f;
    f.slot = std::make_unique<RemoteServer> (f.processor.remoteServerPort);
    ASSERT_TRUE (f.slot->isRunning());
    // Enable with a server already in the slot on the very same port must end with a running
    // server, not a failed bind.
    click (f.probe->enableToggle());

    ASSERT_NE (f.slot, nullptr);
    EXPECT_TRUE (f.slot->isRunning()) << f.slot->startError;
    EXPECT_TRUE (f.probe->enableToggle().getToggleState());
}

TEST (RemoteSettings, PortFieldTakesOnlyValidPorts)
{
    // Out-of-range 99999, 0 and empty are rejected; "00081" is accepted as 81; the field filters
    // out the letter in "8a1" and cuts "123456" to five characters; 65535 is accepted.
    const struct { const char* typed; const char* shownWhileTyping; bool accepted; } cases[] = {
        { "99999", "99999", false },
        { "0", "0", false },
        { "", "", false },
        { "00081", "00081", true }, // shown as 81 afterwards
        { "8a1", "81", true },
        { "123456", "12345", true },
        { "65535", "65535", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // A fresh fixture per case, so each starts at revision 0 with its own free port.
        RemoteFixture f;
        const int before = f.processor.remoteServerPort;
        f.typePort (c.typed);
        EXPECT_EQ (f.probe->portEditor().getText(), c.shownWhileTyping);
        f.pressReturn();

        // getIntValue turns "00081" into 81, and the field then shows that plain number; rejected
        // input puts the previous port back in the field.
        const int expected = c.accepted ? juce::String (c.shownWhileTyping).getIntValue() : before;
        EXPECT_EQ (f.processor.remoteServerPort, expected);
        EXPECT_EQ (f.probe->portEditor().getText(), juce::String (expected));
        // Each Return counts as exactly one revision, whether the port was accepted or not.
        EXPECT_EQ (f.processor.stateRevision.load(), 1);
    }
}

TEST (RemoteSettings, LayoutWithOneAndFourAddressLines)
{
    RemoteFixture f;
    auto& label = f.probe->addressLabel();

    label.setText ("http://192.0.2.1:8080", juce::dontSendNotification);
    f.content->resized();
    EXPECT_EQ (f.probe->enableToggle().getBounds(), juce::Rectangle<int> (16, 16, cantabel::toggleButtonWidth ("Enable"), 28));
    // With one line: the toggle sits at 16,16 and is 28 high, the viewport starts 8 below it at 52
    // and is 408 wide (440 minus 16 on each side), one line is 20 high, so the count sits at 72.
    EXPECT_EQ (f.probe->addressViewport().getBounds(), juce::Rectangle<int> (16, 52, 408, 20));
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (0, 0, 408, 20));
    EXPECT_EQ (f.probe->clientCountLabel().getBounds(), juce::Rectangle<int> (16, 72, 408, 20));
    // The status starts 6 below the count at 98; Close sits at x 334 (440 - 16 - 90) and at y 154,
    // 8 below the 48-high status.
    EXPECT_EQ (f.probe->statusLabel().getBounds(), juce::Rectangle<int> (16, 98, 408, 48));
    EXPECT_EQ (f.probe->closeButton().getBounds(), juce::Rectangle<int> (334, 154, 90, 28));

    label.setText ("http://192.0.2.1:8080\nhttp://192.0.2.2:8080\nhttp://192.0.2.3:8080\nhttp://192.0.2.4:8080",
                   juce::dontSendNotification);
    f.content->resized();
    // With four lines the viewport stops at 56 while the label is 74 tall, so a vertical scroll
    // bar shows; the label is 12 narrower than 408 beside it, and the count moves to 52 + 56.
    EXPECT_EQ (f.probe->addressViewport().getHeight(), 56);
    EXPECT_EQ (label.getHeight(), 74);
    EXPECT_EQ (label.getWidth(), 396);
    EXPECT_TRUE (f.probe->addressViewport().isVerticalScrollBarShown());
    EXPECT_EQ (f.probe->clientCountLabel().getY(), 52 + 56);
}

TEST (RemoteSettings, StatusNamesTheDevPageFolder)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    ::setenv ("CANTABEL_REMOTE_DIR", folder.getFullPathName().toRawUTF8(), 1);
    RemoteFixture f;
    click (f.probe->enableToggle());
    ::unsetenv ("CANTABEL_REMOTE_DIR");

    ASSERT_TRUE (f.slot != nullptr && f.slot->isRunning());
    // Running with the override adds a second status line naming the folder the pages come from.
    EXPECT_EQ (f.probe->statusLabel().getText(),
               "Running - remotes can open the page and show the lyrics live\nDev override: pages served from "
                   + folder.getFullPathName());
}

TEST (RemoteSettings, TimerFollowsTheSettingAndCountsStreams)
{
    RemoteFixture f;
    click (f.probe->enableToggle());
    ASSERT_TRUE (f.slot != nullptr && f.slot->isRunning());

    StreamClient stream (f.slot->port);
    // Waiting for the end of the response headers means the server has taken the stream before the
    // timer reads the count.
    ASSERT_TRUE (stream.readUntil ("\r\n\r\n"));
    f.probe->timerTick();
    EXPECT_EQ (f.probe->clientCountLabel().getText(), "1 of 3 Remotes Connected");

    // The timer makes the toggle follow the setting both ways without stopping or starting the
    // server.
    f.processor.remoteServerEnabled = false;
    f.probe->timerTick();
    EXPECT_FALSE (f.probe->enableToggle().getToggleState());
    f.processor.remoteServerEnabled = true;
    f.probe->timerTick();
    EXPECT_TRUE (f.probe->enableToggle().getToggleState());
    EXPECT_TRUE (f.slot != nullptr && f.slot->isRunning());
}
