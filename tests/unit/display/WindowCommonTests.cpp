/*
 * Checks shared window pieces: the look-and-feel's palette against a fixed table of colour ids,
 * the caption-width helpers, the settings content's background fill, and the floating settings
 * window. For the window it covers its flags, hiding on close by either route, and following the
 * content's size. The window test puts a real window on the desktop and needs a display.
 */
#include "CantabelLookAndFeel.h"
#include "SettingsWindow.h"
#include "TextWidth.h"

#include <gtest/gtest.h>

using cantabel::internal::FloatingSettingsWindow;
using cantabel::internal::SettingsContentBase;

TEST (CantabelLookAndFeel, SetsTheWindowPalette)
{
    struct Case { int id; juce::uint32 argb; };
    // Each entry pairs a colour id with the exact ARGB value the look-and-feel must return for it.
    const Case cases[] = {
        { 0x1005700, 0xff2b2b2b }, { 0x1000281, 0xffe0e0e0 }, { 0x1005400, 0xff5a5a5a }, { 0x1005410, 0xffe0e0e0 },
        { 0x1000100, 0xff2f2f2f }, { 0x1000102, 0xffe0e0e0 }, { 0x1000103, 0xffe0e0e0 }, { 0x1000b00, 0xff2f2f2f },
        { 0x1000a00, 0xffe0e0e0 }, { 0x1000c00, 0xff5a5a5a }, { 0x1000e00, 0xff5aa9e6 }, { 0x1001300, 0xff5aa9e6 },
        { 0x1001310, 0xff5a5a5a }, { 0x1006501, 0xffe0e0e0 }, { 0x1006502, 0xff5aa9e6 }, { 0x1006503, 0xff5a5a5a },
        { 0x1000200, 0xff2f2f2f }, { 0x1000201, 0xffe0e0e0 }, { 0x1000205, 0xff5a5a5a }, { 0x1000206, 0xff5aa9e6 },
        { 0x1000700, 0xff2f2f2f }, { 0x1000600, 0xffe0e0e0 }, { 0x1000900, 0xff5aa9e6 } };

    CantabelLookAndFeel lookAndFeel;
    for (const auto& c : cases)
        EXPECT_EQ (lookAndFeel.findColour (c.id), juce::Colour (c.argb)) << std::hex << c.id;

    // Everything else keeps LookAndFeel_V4's values.
    juce::LookAndFeel_V4 base;
    // A fresh LookAndFeel_V4 supplies the reference, so these ids must come out exactly as the
    // base class sets them.
    for (const auto id : { (int) juce::TextButton::buttonOnColourId, (int) juce::ComboBox::buttonColourId,
                           (int) juce::ComboBox::focusedOutlineColourId, (int) juce::TextEditor::highlightColourId })
        EXPECT_EQ (lookAndFeel.findColour (id), base.findColour (id)) << std::hex << id;
}

TEST (CaptionWidths, CaptionInFifteenPixelSansPlusPadding)
{
    // An empty caption gives bare padding: 28 for a text button and 32 for a toggle button.
    EXPECT_EQ (cantabel::textButtonWidth (""), 28);
    EXPECT_EQ (cantabel::toggleButtonWidth (""), 32);
    // An empty string measures zero in any font.
    EXPECT_EQ (cantabel::measureText ("", juce::Font (15.0f)), 0.0f);

    const juce::Font font (juce::Font::getDefaultSansSerifFontName(), 15.0f, juce::Font::plain);
    for (const auto* caption : { "Load", "Save As...", "Font Settings" })
    {
        // Measured widths are rounded to whole pixels before the padding is added.
        const auto rounded = juce::roundToInt (cantabel::measureText (caption, font));
        EXPECT_EQ (cantabel::textButtonWidth (caption), rounded + 28) << caption;
        EXPECT_EQ (cantabel::toggleButtonWidth (caption), rounded + 32) << caption;
    }
    // Leading and trailing spaces count.
    EXPECT_GT (cantabel::measureText ("Load ", font), cantabel::measureText ("Load", font));
    EXPECT_GT (cantabel::measureText (" Load", font), cantabel::measureText ("Load", font));
    // The width helpers measure the caption as given, without trimming spaces.
    EXPECT_GT (cantabel::textButtonWidth ("Load "), cantabel::textButtonWidth ("Load"));
}

TEST (SettingsContentBase, PaintsTheBackgroundAndCloseOutsideAWindowDoesNothing)
{
    SettingsContentBase content;
    content.setSize (40, 30);
    // Called with no enclosing window; the test only requires it to return and leave the component
    // paintable.
    content.requestClose();

    juce::Image image (juce::Image::ARGB, 40, 30, true);
    juce::Graphics g (image);
    content.paintEntireComponent (g, false);
    // Opposite corners stand in for the whole filled background.
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xff2b2b2b));
    EXPECT_EQ (image.getPixelAt (39, 29), juce::Colour (0xff2b2b2b));
}

// These put a window on the desktop: they need a display (the test command provides one).
TEST (FloatingSettingsWindow, FixedSizeAlwaysOnTopAndClosingHides)
{
    auto* content = new SettingsContentBase();
    content->setSize (400, 220);
    // The SafePointer turns null if the content is deleted, which lets the close loop show the
    // content outlives a close.
    juce::Component::SafePointer<SettingsContentBase> watch (content);

    FloatingSettingsWindow window ("Font Settings", content);
    EXPECT_TRUE (window.isOnDesktop());
    // The window is placed on the desktop but not shown until setVisible is called.
    EXPECT_FALSE (window.isVisible());
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_FALSE (window.isResizable());
    EXPECT_TRUE (window.isAlwaysOnTop());
    EXPECT_EQ (window.getContentComponent(), content);
    EXPECT_EQ (window.getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasCloseButton, juce::ComponentPeer::windowHasCloseButton);
    EXPECT_EQ (window.getDesktopWindowStyleFlags() & (juce::ComponentPeer::windowHasMinimiseButton | juce::ComponentPeer::windowHasMaximiseButton), 0);
    EXPECT_EQ (window.getBackgroundColour(), juce::Colour (0xff2b2b2b));
    EXPECT_EQ (content->getBounds(), window.getLocalBounds()); // the client area is the content

    struct Case { const char* name; std::function<void()> close; };
    for (const auto& c : { Case { "title bar", [&] { window.closeButtonPressed(); } },
                           Case { "content", [&] { content->requestClose(); } } })
    {
        // The window is shown again before each case, so both close routes start from a visible
        // window.
        window.setVisible (true);
        c.close();
        EXPECT_FALSE (window.isVisible()) << c.name;
        // Either route only hides the window; the content component still exists.
        EXPECT_NE (watch.getComponent(), nullptr) << c.name;
    }

    // The window follows its content's size.
    content->setSize (440, 240);
    // Only the content was resized here, so the window's 440 by 240 comes from following it.
    EXPECT_EQ (window.getWidth(), 440);
    EXPECT_EQ (window.getHeight(), 240);
}
