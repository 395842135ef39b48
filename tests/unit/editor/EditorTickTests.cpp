// The editor's 33 ms tick driven directly: mode switching, the per-mode sizes, closing and the
// server re-check.

#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace editortest;

namespace
{
// Looks up the edit panel's toggle by its component name and dereferences the result unchecked, so
// a toggle with exactly this name must exist.
juce::ToggleButton& holdEditModeToggle (WindowFixture& f)
{
    return *findChild<juce::ToggleButton> (f.probe->editPanel(), "Hold Edit Mode");
}

// findChild does not check visibility, so this finds the display panel's "Hold" toggle even while
// that panel is hidden.
juce::ToggleButton& holdToggle (WindowFixture& f)
{
    return *findChild<juce::ToggleButton> (f.probe->displayPanel(), "Hold");
}
} // namespace

// The window opens only after one block has carried a playing transport into the processor. It
// still starts in Edit Mode at 600x500, and Display Mode at 1080x800 comes only after six ticks.
TEST (EditorTick, OpensInEditModeWhilePlayingAndSwitchesOnTheSixthTick)
{
    WindowFixture f (false);
    f.playHead.playing = true;
    f.playHead.seconds = 12.0;
    f.block();
    f.open();

    EXPECT_FALSE (f.probe->displayModeActive());
    EXPECT_TRUE (f.probe->editPanel().isVisible());
    EXPECT_FALSE (f.probe->displayPanel().isVisible());
    EXPECT_EQ (f.editor->getWidth(), 600);
    EXPECT_EQ (f.editor->getHeight(), 500);

    // ticksUntilSwitch counts the switching tick itself, so 6 means five ticks without a change
    // and the switch on the sixth.
    EXPECT_EQ (f.ticksUntilSwitch(), 6);
    EXPECT_TRUE (f.probe->displayPanel().isVisible());
    EXPECT_FALSE (f.probe->editPanel().isVisible());
    EXPECT_EQ (f.editor->getWidth(), 1080);
    EXPECT_EQ (f.editor->getHeight(), 800);
}

// A single stopped tick after five playing ones breaks the run, so the next playback needs a full
// six ticks again rather than one.
TEST (EditorTick, FiveTicksOfPlaybackSwitchNothingAndTheCountStartsAgain)
{
    WindowFixture f;
    // A non-negative time makes getPosition report a position and lets tick() move it on by 0.033
    // s per tick.
    f.playHead.seconds = 3.0;

    f.playHead.playing = true;
    f.tick (5);
    f.playHead.playing = false;
    f.tick();
    EXPECT_FALSE (f.probe->displayModeActive());

    f.playHead.playing = true;
    EXPECT_EQ (f.ticksUntilSwitch(), 6);
}

// The wish of each tick from the two toggles and the transport; the mode follows six ticks later.
TEST (EditorTick, HoldTogglesDecideTheWish)
{
    // One row per scenario: the starting mode, both toggle states and the transport, then the mode
    // expected once that wish has lasted six ticks.
    struct Case
    {
        bool startInDisplayMode, holdEditMode, hold, playing;
        bool expectDisplayMode;
    };
    const Case cases[] = {
        { false, true, false, true, false },  // "Hold Edit Mode" keeps Edit Mode while playing
        { false, true, true, true, false },   // ... also over "Hold"
        { false, false, true, false, true },  // "Hold" on while stopped brings Display Mode
        { true, false, true, false, true },   // "Hold" keeps Display Mode after the host stops
        { true, false, false, false, false }, // no hold: stopped means Edit Mode
        { true, true, true, true, false },    // "Hold Edit Mode" leaves Display Mode even while playing
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "start " << c.startInDisplayMode << " holdEdit " << c.holdEditMode
                                         << " hold " << c.hold << " playing " << c.playing);
        WindowFixture f;
        f.playHead.seconds = 1.0;
        // Display Mode is reached by playing until the sixth-tick switch; the toggles are set only
        // after that, so they cannot affect getting there.
        if (c.startInDisplayMode)
        {
            f.playHead.playing = true;
            ASSERT_EQ (f.ticksUntilSwitch(), 6);
        }

        // Each toggle keeps its state while its panel is hidden.
        holdEditModeToggle (f).setToggleState (c.holdEditMode, juce::dontSendNotification);
        // dontSendNotification changes the state without running the toggles' handlers, so only
        // the ticks below can react to the new combination.
        holdToggle (f).setToggleState (c.hold, juce::dontSendNotification);
        f.playHead.playing = c.playing;

        // After five ticks no case has switched yet; the further 25 reach the sixth tick of a
        // steady wish and then show the mode stays put.
        f.tick (5);
        EXPECT_EQ (f.probe->displayModeActive(), c.startInDisplayMode);
        f.tick (25);
        EXPECT_EQ (f.probe->displayModeActive(), c.expectDisplayMode);
    }
}

// With "Hold Edit Mode" on, 30 playing ticks leave Edit Mode in place; clearing it starts a fresh
// six-tick count instead of switching at once.
TEST (EditorTick, HoldEditModeSwitchedOffDuringPlaybackBringsDisplayModeOnTheSixthTick)
{
    WindowFixture f;
    f.playHead.playing = true;
    f.playHead.seconds = 1.0;
    holdEditModeToggle (f).setToggleState (true, juce::dontSendNotification);
    f.tick (30);
    ASSERT_FALSE (f.probe->displayModeActive());

    holdEditModeToggle (f).setToggleState (false, juce::dontSendNotification);
    EXPECT_EQ (f.ticksUntilSwitch(), 6);
}

TEST (EditorTick, HostThatStopsDeliveringBlocksReadsAsStoppedAfter500Ms)
{
    WindowFixture f;
    f.playHead.playing = true;
    f.playHead.seconds = 1.0;
    ASSERT_EQ (f.ticksUntilSwitch(), 6);

    // The transport still says playing, but no block comes: 16 ticks (528 ms) pass the 500 ms,
    // then six ticks of wishing Edit Mode.
    f.hostProcessing = false;
    // Tick 15 is 495 ms after the last block, still under 500; tick 16 (528 ms) is the first tick
    // read as stopped, and its sixth such tick is tick 21.
    EXPECT_EQ (f.ticksUntilSwitch(), 21);
}

// Resizing alone stores nothing. The Display Mode size is saved when that mode is left and is used
// again on the way back, while Edit Mode returns to its own 600x500.
TEST (EditorTick, EachModeKeepsItsOwnSize)
{
    WindowFixture f;
    f.playHead.seconds = 1.0;
    f.playHead.playing = true;
    ASSERT_EQ (f.ticksUntilSwitch(), 6);

    f.editor->setSize (900, 600);
    EXPECT_EQ (f.processor.displayModeWindowWidth, 1080) << "a mere resize stores nothing";

    f.playHead.playing = false;
    ASSERT_EQ (f.ticksUntilSwitch(), 6);
    EXPECT_EQ (f.processor.displayModeWindowWidth, 900);
    EXPECT_EQ (f.processor.displayModeWindowHeight, 600);
    EXPECT_EQ (f.editor->getWidth(), 600);
    EXPECT_EQ (f.editor->getHeight(), 500);

    f.playHead.playing = true;
    ASSERT_EQ (f.ticksUntilSwitch(), 6);
    EXPECT_EQ (f.editor->getWidth(), 900);
    EXPECT_EQ (f.editor->getHeight(), 600);
}

// The switch and the close each notify the host once and raise stateRevision by one. The close
// also stores the size the window had in Display Mode, 700x300.
TEST (EditorTick, EachSwitchAndTheCloseNotifyTheHostOnce)
{
    WindowFixture f;
    HostNotifications host (f.processor);
    const int revision = f.processor.stateRevision.load();

    f.playHead.seconds = 1.0;
    f.playHead.playing = true;
    ASSERT_EQ (f.ticksUntilSwitch(), 6);
    EXPECT_EQ (host.count, 1);
    EXPECT_EQ (f.processor.stateRevision.load(), revision + 1);

    f.editor->setSize (700, 300);
    f.close();
    EXPECT_EQ (host.count, 2);
    EXPECT_EQ (f.processor.stateRevision.load(), revision + 2);
    EXPECT_EQ (f.processor.displayModeWindowWidth, 700);
    EXPECT_EQ (f.processor.displayModeWindowHeight, 300);
}

// Three stopped ticks switch nothing, so only the close notifies. It stores the Edit Mode height
// of 270, which is the constrainer's minimum height.
TEST (EditorTick, ClosingWithoutAnEditNotifiesTheHostOnce)
{
    WindowFixture f;
    HostNotifications host (f.processor);
    const int revision = f.processor.stateRevision.load();

    f.tick (3);
    f.editor->setSize (560, 270);
    f.close();

    EXPECT_EQ (host.count, 1);
    EXPECT_EQ (f.processor.stateRevision.load(), revision + 1);
    EXPECT_EQ (f.processor.editModeWindowHeight, 270);
}

TEST (EditorTick, OpensAtTheStoredEditModeSizeWithinTheResizeLimits)
{
    WindowFixture f (false);
    f.processor.editModeWindowWidth = 777;
    f.processor.editModeWindowHeight = 555;
    f.open();

    // The stored Edit Mode size becomes the window's starting bounds, and both panels fill it
    // whether or not they are shown.
    EXPECT_EQ (f.editor->getBounds(), juce::Rectangle<int> (0, 0, 777, 555));
    EXPECT_EQ (f.probe->editPanel().getBounds(), f.editor->getLocalBounds());
    EXPECT_EQ (f.probe->displayPanel().getBounds(), f.editor->getLocalBounds());

    auto* constrainer = f.editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 560);
    EXPECT_EQ (constrainer->getMinimumHeight(), 270);
    EXPECT_EQ (constrainer->getMaximumWidth(), 3000);
    EXPECT_EQ (constrainer->getMaximumHeight(), 2000);
    EXPECT_TRUE (f.editor->isResizable());
}

// The server is enabled only after the window is open, and nothing starts it at once. It is still
// absent after 15 ticks and running after the 16th, on the port chosen here.
TEST (EditorTick, FirstServerReCheckComesOnTheSixteenthTick)
{
    WindowFixture f;
    f.processor.remoteServerEnabled = true;
    f.processor.remoteServerPort = freePort();

    f.tick (15);
    EXPECT_EQ (f.probe->slot(), nullptr);
    f.tick();
    ASSERT_NE (f.probe->slot(), nullptr);
    EXPECT_TRUE (f.probe->slot()->isRunning());
}
