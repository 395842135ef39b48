/*
 * Drives the panel's Load and Save buttons through the dialogs that PanelFixture records. A test
 * clicks, waits on the message loop for a box or chooser to be logged, then calls the logged
 * callback itself as the user's answer. Load must ask first and open its chooser only after a
 * pause, while Save opens its chooser straight away. Tests check the processor's text and the
 * count of setLyricText calls, and several close the panel before answering to show that late
 * callbacks do nothing.
 */
#include "EditTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Longer than the 150 ms pause before the load chooser, for checks that nothing comes.
constexpr int quietMs = 400;

class FileFlows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The file is written with LF line ends, so a load that reaches the processor shows
        // exactly these bytes.
        ASSERT_TRUE (song.replaceWithText ("[00:03.00]From the file\n", false, false, "\n"));
    }
    void TearDown() override { song.deleteFile(); }

    // Result 1 is the first button (Load), and 0 is Cancel or a dismissed box; the question must
    // already be logged before it can be answered.
    void clickLoadAndAnswer (int result)
    {
        f.probe->loadLrc().triggerClick();
        ASSERT_TRUE (edittest::runLoopUntil ([this] { return f.log.boxes.size() == 1; }));
        f.log.boxes[0].onResult (result);
    }

    const juce::File song = cantabel::test::uniqueTempChild ("cantabel-flow", ".lrc");
    edittest::PanelFixture f { "[00:01.00]Current words\n" };
};
} // namespace

TEST_F (FileFlows, LoadAsksThenOpensTheChooserAfterAPause)
{
    f.probe->loadLrc().triggerClick();
    ASSERT_TRUE (edittest::runLoopUntil ([this] { return f.log.boxes.size() == 1; }));

    const auto& box = f.log.boxes[0].options;
    EXPECT_EQ (box.getIconType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (box.getTitle(), "Load LRC File");
    EXPECT_EQ (box.getMessage(), "Loading a file will replace the current lyric text. This cannot be undone. Continue?");
    ASSERT_EQ (box.getNumButtons(), 2);
    EXPECT_EQ (box.getButtonText (0), "Load");
    EXPECT_EQ (box.getButtonText (1), "Cancel");
    EXPECT_EQ (box.getAssociatedComponent(), nullptr);
    EXPECT_TRUE (f.log.choosers.empty());

    f.log.boxes[0].onResult (1);
    // Answering only starts the pause; the chooser is logged later from the message loop, so right
    // after the answer the list is still empty.
    EXPECT_TRUE (f.log.choosers.empty()); // not before the pause
    ASSERT_TRUE (edittest::runLoopUntil ([this] { return f.log.choosers.size() == 1; }));
    EXPECT_EQ (f.log.choosers[0].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);

    f.log.choosers[0].onChosen (song);
    EXPECT_EQ (f.processor.rawLyricText, "[00:03.00]From the file\n");
    EXPECT_EQ (f.probe->editor().getText(), "[00:03.00]From the file\n");
}

TEST_F (FileFlows, CancelOrDismissOpensNoChooser)
{
    clickLoadAndAnswer (0);
    edittest::runLoopFor (quietMs);
    EXPECT_TRUE (f.log.choosers.empty());
    // Both the text and the revision count stay put: cancelling reaches no setLyricText.
    EXPECT_EQ (f.processor.rawLyricText, "[00:01.00]Current words\n");
    EXPECT_EQ (f.lyricTextCalls(), 0);
}

TEST_F (FileFlows, CancelledChoosersChangeNothing)
{
    clickLoadAndAnswer (1);
    ASSERT_TRUE (edittest::runLoopUntil ([this] { return f.log.choosers.size() == 1; }));
    // An empty juce::File is what a cancelled chooser hands back; nothing may load or write.
    f.log.choosers[0].onChosen (juce::File());

    f.probe->saveLrc().triggerClick();
    ASSERT_TRUE (edittest::runLoopUntil ([this] { return f.log.choosers.size() == 2; }));
    f.log.choosers[1].onChosen (juce::File());

    EXPECT_EQ (f.processor.rawLyricText, "[00:01.00]Current words\n");
    EXPECT_EQ (f.lyricTextCalls(), 0);
    EXPECT_EQ (f.log.boxes.size(), 1u); // the load question only
}

TEST_F (FileFlows, SaveOpensTheChooserWithoutAQuestion)
{
    f.probe->saveLrc().triggerClick();
    ASSERT_TRUE (edittest::runLoopUntil ([this] { return f.log.choosers.size() == 1; }));
    EXPECT_TRUE (f.log.boxes.empty());
    EXPECT_EQ (f.log.choosers[0].flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                            | juce::FileBrowserComponent::warnAboutOverwriting);

    f.log.choosers[0].onChosen (song);
    // Save turns the LF of the panel's text into CR LF on disk.
    EXPECT_EQ (song.loadFileAsString(), "[00:01.00]Current words\r\n");
}

TEST (FileFlowsClosed, PanelClosedDuringTheWarningOrThePauseLeadsToNothing)
{
    // Closed while the warning is up (answered afterwards), or within the pause.
    for (bool answerBeforeClosing : { false, true })
    {
        SCOPED_TRACE (answerBeforeClosing ? "during the pause" : "during the warning");
        edittest::PanelFixture f ("[00:01.00]Current words\n");
        f.probe->loadLrc().triggerClick();
        ASSERT_TRUE (edittest::runLoopUntil ([&f] { return f.log.boxes.size() == 1; }));

        // The callback is copied out so it can be called after closePanel, in either order.
        auto answer = f.log.boxes[0].onResult;
        if (answerBeforeClosing)
            answer (1);
        f.closePanel();
        if (! answerBeforeClosing)
            answer (1);

        edittest::runLoopFor (quietMs);
        EXPECT_TRUE (f.log.choosers.empty());
        EXPECT_EQ (f.log.boxes.size(), 1u);
    }
}

TEST_F (FileFlows, ClosedPanelIgnoresItsChoosers)
{
    clickLoadAndAnswer (1);
    ASSERT_TRUE (edittest::runLoopUntil ([this] { return f.log.choosers.size() == 1; }));
    f.probe->saveLrc().triggerClick();
    ASSERT_TRUE (edittest::runLoopUntil ([this] { return f.log.choosers.size() == 2; }));

    // Copies keep the callbacks callable after the panel that launched them is gone.
    const auto choosers = f.log.choosers;
    const auto target = song.getSiblingFile ("cantabel-never-written.lrc");
    f.closePanel();
    choosers[0].onChosen (song);
    choosers[1].onChosen (target);
    edittest::runLoopFor (50);

    EXPECT_EQ (f.processor.rawLyricText, "[00:01.00]Current words\n");
    // A save chooser answered after closing must not create the file.
    EXPECT_FALSE (target.exists());
    EXPECT_EQ (f.log.boxes.size(), 1u);
}
