#include "EditTestSupport.h"

#include <gtest/gtest.h>

namespace
{
bool haveDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

struct Opening
{
    const char* title;
    int width, height;
    void (EditModeComponent::*open)();
    cantabel::internal::FloatingSettingsWindow* (EditModeProbe::*window)();
};

const Opening openings[] = {
    { "Font Settings", 400, 220, &EditModeComponent::openFontSettings, &EditModeProbe::fontWindow },
    { "Remote Display Settings", 440, 240, &EditModeComponent::openRemoteSettings, &EditModeProbe::remoteWindow },
};
} // namespace

TEST (SettingsWindows, FollowTheOpeningRule)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display";

    for (const auto& o : openings)
    {
        SCOPED_TRACE (o.title);
        edittest::PanelFixture f;
        f.panel->setTopLeftPosition (300, 200);
        f.panel->addToDesktop (0);

        (f.panel.get()->*o.open)();
        auto* first = ((*f.probe).*o.window)();
        ASSERT_NE (first, nullptr);
        EXPECT_TRUE (first->isVisible());
        EXPECT_EQ (first->getName(), o.title);
        EXPECT_EQ (&first->getLookAndFeel(), &f.lookAndFeel);
        EXPECT_TRUE (first->isAlwaysOnTop());
        EXPECT_EQ (first->getWidth(), o.width);
        EXPECT_EQ (first->getHeight(), o.height);
        EXPECT_EQ (first->getBounds().getCentre(), f.panel->getScreenBounds().getCentre());

        // Visible: brought to the front, no second window.
        juce::Component::SafePointer<juce::Component> firstWindow (first);
        (f.panel.get()->*o.open)();
        EXPECT_EQ (((*f.probe).*o.window)(), first);

        // Closed (hidden): the next click makes a new window.
        first->closeButtonPressed();
        EXPECT_FALSE (first->isVisible());
        (f.panel.get()->*o.open)();
        EXPECT_EQ (firstWindow.getComponent(), nullptr);
        ASSERT_NE (((*f.probe).*o.window)(), nullptr);
        EXPECT_TRUE (((*f.probe).*o.window)()->isVisible());

        // The windows go with the panel.
        juce::Component::SafePointer<juce::Component> second (((*f.probe).*o.window)());
        f.closePanel();
        EXPECT_EQ (second.getComponent(), nullptr);
    }
}

namespace
{
/** Shows the panel on the desktop and waits for its window to have the keyboard focus, which
    follows the window manager's focus: windows of other test programs on the same display can
    take it. */
bool putInFrontWithFocus (edittest::PanelFixture& f)
{
    f.panel->addToDesktop (0);
    return edittest::runLoopUntil ([&f]
    {
        f.panel->toFront (true);
        return f.panel->getPeer()->isFocused();
    }, 2000);
}

// Another test program's window can take the focus at any moment, and a component takes the
// keyboard focus only while its window has it: each step that takes it is judged only when the
// window still has the focus after it.
bool stillFocused (edittest::PanelFixture& f)
{
    return f.panel->getPeer()->isFocused();
}

constexpr const char* focusTaken = "another window took the focus meanwhile";
} // namespace

TEST (EditModeOnScreen, EditTextTakesAndGivesBackTheFocus)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display";

    edittest::PanelFixture f ("words");
    if (! putInFrontWithFocus (f))
        GTEST_SKIP() << "the window manager gave the focus to another window";

    f.probe->setEditable (true);
    if (! stillFocused (f))
        GTEST_SKIP() << focusTaken;

    EXPECT_TRUE (f.probe->editor().hasKeyboardFocus (true));
    f.probe->setEditable (false);
    EXPECT_FALSE (f.probe->editor().hasKeyboardFocus (true));
}

TEST (EditModeOnScreen, InsertTimeGivesTheFocusBackToTheText)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display";

    edittest::PanelFixture f ("first line\nsecond line\n");
    if (! putInFrontWithFocus (f))
        GTEST_SKIP() << "the window manager gave the focus to another window";

    f.probe->setEditable (true);
    f.processor.positionSeconds = 4.0;
    // A mouse click on the button takes the focus before the button acts.
    auto& button = f.probe->insertTime();
    button.grabKeyboardFocus();
    if (! stillFocused (f))
        GTEST_SKIP() << focusTaken;

    ASSERT_TRUE (button.hasKeyboardFocus (false));
    button.triggerClick();
    ASSERT_TRUE (edittest::runLoopUntil ([&f] { return f.processor.rawLyricText.startsWith ("[00:04.00]"); }));
    if (! stillFocused (f))
        GTEST_SKIP() << focusTaken;

    EXPECT_TRUE (f.probe->editor().hasKeyboardFocus (true));
    EXPECT_EQ (f.probe->editor().getCaretPosition(), 21); // the start of the next line, to stamp it next
}

namespace
{
template <typename Type>
Type* shownModal()
{
    return dynamic_cast<Type*> (juce::Component::getCurrentlyModalComponent());
}

template <typename Type, typename Predicate>
Type* findInside (juce::Component& parent, Predicate matches)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child); found != nullptr && matches (*found))
            return found;
        if (auto* found = findInside<Type> (*child, matches))
            return found;
    }
    return nullptr;
}

juce::TextButton* buttonOf (juce::Component& window, const juce::String& text)
{
    return findInside<juce::TextButton> (window, [&text] (juce::TextButton& b) { return b.getButtonText() == text; });
}
} // namespace

TEST (EditModeOnScreen, LoadWarningIsARealAlertWindowWhoseButtonsDecide)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display";

    // "Cancel" ends the operation; "Load" opens the chooser after the pause.
    const std::pair<const char*, size_t> answers[] = { { "Cancel", 0 }, { "Load", 1 } };
    for (const auto& [answer, choosers] : answers)
    {
        SCOPED_TRACE (answer);
        edittest::PanelFixture f ("[00:01.00]Current words\n");
        f.panel->dialogs.showMessageBox = cantabel::EditModeDialogs::system().showMessageBox;

        f.probe->loadLrc().triggerClick();
        ASSERT_TRUE (edittest::runLoopUntil ([] { return shownModal<juce::AlertWindow>() != nullptr; }));
        auto* alert = shownModal<juce::AlertWindow>();
        EXPECT_EQ (alert->getName(), "Load LRC File");
        EXPECT_EQ (alert->getNumButtons(), 2);
        auto* button = buttonOf (*alert, answer);
        ASSERT_NE (button, nullptr);

        button->triggerClick();
        ASSERT_TRUE (edittest::runLoopUntil ([] { return shownModal<juce::AlertWindow>() == nullptr; }));
        edittest::runLoopUntil ([&f] { return ! f.log.choosers.empty(); }, 400);
        EXPECT_EQ (f.log.choosers.size(), choosers);
        EXPECT_EQ (f.processor.rawLyricText, "[00:01.00]Current words\n");
    }
}

TEST (EditModeOnScreen, SaveQuestionIsARealAlertWindowWhoseButtonsDecide)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display";

    const auto folder = cantabel::test::uniqueTempChild ("cantabel-replace");
    ASSERT_TRUE (folder.createDirectory());
    const auto target = folder.getChildFile ("Song.lrc");

    // The button pressed, whether the panel is closed first, and what Song.lrc holds afterwards.
    const struct
    {
        const char* answer;
        bool closeFirst;
        const char* expected;
    } cases[] = {
        { "Cancel", false, "[00:01.00]Old words\r\n" },
        { "Replace", false, "[00:02.00]New words\r\n" },
        { "Replace", true, "[00:01.00]Old words\r\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.answer) + (c.closeFirst ? " after the window closed" : ""));
        ASSERT_TRUE (target.replaceWithText ("[00:01.00]Old words\r\n", false, false, nullptr));
        edittest::PanelFixture f ("[00:02.00]New words\n");
        f.panel->dialogs.showMessageBox = cantabel::EditModeDialogs::system().showMessageBox;

        f.panel->saveChosenFile (folder.getChildFile ("Song"));
        ASSERT_TRUE (edittest::runLoopUntil ([] { return shownModal<juce::AlertWindow>() != nullptr; }));
        auto* alert = shownModal<juce::AlertWindow>();
        EXPECT_EQ (alert->getName(), "Save LRC File");
        EXPECT_EQ (alert->getNumButtons(), 2);
        auto* button = buttonOf (*alert, c.answer);
        ASSERT_NE (button, nullptr);

        if (c.closeFirst)
            f.closePanel();
        button->triggerClick();
        ASSERT_TRUE (edittest::runLoopUntil ([] { return shownModal<juce::AlertWindow>() == nullptr; }));
        edittest::runLoopFor (50);
        EXPECT_EQ (target.loadFileAsString(), c.expected);
    }

    folder.deleteRecursively();
}

namespace
{
/** Picks the file in the framework's own chooser dialog (no native one is installed here) and
    confirms it. */
void pickInShownChooser (const juce::File& file, const juce::String& verb)
{
    ASSERT_TRUE (edittest::runLoopUntil ([] { return shownModal<juce::FileChooserDialogBox>() != nullptr; }));
    auto* dialog = shownModal<juce::FileChooserDialogBox>();
    auto* browser = findInside<juce::FileBrowserComponent> (*dialog, [] (auto&) { return true; });
    ASSERT_NE (browser, nullptr);
    browser->setRoot (file.getParentDirectory());
    browser->setFileName (file.getFileName());
    // The folder is listed on a thread of its own; the pick counts once the list holds it.
    ASSERT_TRUE (edittest::runLoopUntil ([browser, &file] { return browser->getSelectedFile (0) == file; }));

    auto* confirm = buttonOf (*dialog, verb);
    ASSERT_NE (confirm, nullptr);
    ASSERT_TRUE (edittest::runLoopUntil ([confirm] { return confirm->isEnabled(); }));
    confirm->triggerClick();
}
} // namespace

TEST (EditModeOnScreen, ChoosersHandTheirPickToThePanel)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display";

    const auto folder = cantabel::test::uniqueTempChild ("cantabel-chooser");
    ASSERT_TRUE (folder.createDirectory());
    const auto source = folder.getChildFile ("picked.lrc");
    ASSERT_TRUE (source.replaceWithText ("[00:05.00]Chosen words\n", false, false, "\n"));

    edittest::PanelFixture f ("[00:01.00]Current words\n");
    f.panel->dialogs = cantabel::EditModeDialogs::system();

    // The chooser lives on through its callback only: nothing else holds it once launched.
    f.panel->launchLoadChooser();
    pickInShownChooser (source, "Open");
    EXPECT_TRUE (edittest::runLoopUntil ([&f] { return f.processor.rawLyricText == "[00:05.00]Chosen words\n"; }));

    f.panel->launchSaveChooser();
    pickInShownChooser (folder.getChildFile ("Saved"), "Save");
    EXPECT_TRUE (edittest::runLoopUntil ([&folder] { return folder.getChildFile ("Saved.lrc").exists(); }));
    EXPECT_EQ (folder.getChildFile ("Saved.lrc").loadFileAsString(), "[00:05.00]Chosen words\r\n");

    folder.deleteRecursively();
}

TEST (SettingsWindows, FontSizeChosenThereReachesAllTheText)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display";

    edittest::PanelFixture f ("[00:01.00]Morning light\n[00:04.50]On the hill\n");
    f.panel->addToDesktop (0);
    auto& editor = f.probe->editor();
    const auto heightBefore = editor.getTextHeight();

    f.panel->openFontSettings();
    ASSERT_NE (f.probe->fontWindow(), nullptr);
    auto* sizeBox = findInside<juce::ComboBox> (*f.probe->fontWindow(), [] (juce::ComboBox& c) { return c.isTextEditable(); });
    ASSERT_NE (sizeBox, nullptr);
    sizeBox->setText ("48", juce::sendNotificationSync);

    EXPECT_FLOAT_EQ (editor.getFont().getHeight(), 48.0f);
    EXPECT_GT (editor.getTextHeight(), 2 * 40); // the lines already there, not only new text
    EXPECT_GT (editor.getTextHeight(), heightBefore);
    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), juce::Colour (0xffffffff));
}
