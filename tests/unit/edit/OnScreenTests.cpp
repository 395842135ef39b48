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

TEST (EditModeOnScreen, EditTextTakesAndGivesBackTheFocus)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display";

    edittest::PanelFixture f ("words");
    f.panel->addToDesktop (0);
    // Keyboard focus follows the window manager's focus, which windows of other test
    // programs on the same display can take.
    const bool focused = edittest::runLoopUntil ([&f]
    {
        f.panel->toFront (true);
        return f.panel->getPeer()->isFocused();
    }, 2000);
    if (! focused)
        GTEST_SKIP() << "the window manager gave the focus to another window";

    f.probe->setEditable (true);
    EXPECT_TRUE (f.probe->editor().hasKeyboardFocus (true));
    f.probe->setEditable (false);
    EXPECT_FALSE (f.probe->editor().hasKeyboardFocus (true));
}

namespace
{
juce::AlertWindow* shownAlert()
{
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

juce::Button* buttonOf (juce::Component& window, const juce::String& text)
{
    for (auto* child : window.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
            return b;
    return nullptr;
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
        ASSERT_TRUE (edittest::runLoopUntil ([] { return shownAlert() != nullptr; }));
        auto* alert = shownAlert();
        EXPECT_EQ (alert->getName(), "Load LRC File");
        EXPECT_EQ (alert->getNumButtons(), 2);
        auto* button = buttonOf (*alert, answer);
        ASSERT_NE (button, nullptr);

        button->triggerClick();
        ASSERT_TRUE (edittest::runLoopUntil ([] { return shownAlert() == nullptr; }));
        edittest::runLoopUntil ([&f] { return ! f.log.choosers.empty(); }, 400);
        EXPECT_EQ (f.log.choosers.size(), choosers);
        EXPECT_EQ (f.processor.rawLyricText, "[00:01.00]Current words\n");
    }
}
