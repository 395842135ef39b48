// Font Settings: the family list, the size box's reading of what is typed, the layout, and the
// colour picker in its call-out box.

#include "ColourPickerContent.h"
#include "EditorTestSupport.h"
#include "SettingsProbes.h"

#include <gtest/gtest.h>

using namespace editortest;
using cantabel::internal::ColourPickerContent;
using cantabel::internal::FontSettingsContent;
using cantabel::internal::FontSettingsProbe;

namespace
{
// setUp runs before the content is built, so the content reads the processor values as the case
// left them. The callback counts the content's font-change calls.
struct FontFixture
{
    explicit FontFixture (std::function<void (CantabelAudioProcessor&)> setUp = {})
    {
        if (setUp)
            setUp (processor);
        content = std::make_unique<FontSettingsContent> (processor, [this] { ++fontChanges; });
        probe = std::make_unique<FontSettingsProbe> (FontSettingsProbe { *content });
    }

    CantabelAudioProcessor processor;
    int fontChanges = 0;
    std::unique_ptr<FontSettingsContent> content;
    std::unique_ptr<FontSettingsProbe> probe;
};

// getItemText takes an index, not an item ID, so this walks positions 0 to n-1.
juce::StringArray itemTexts (juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));
    return texts;
}

// The picker lives in a call-out box on the desktop, not under the content, so every desktop
// window is searched.
ColourPickerContent* openPicker()
{
    return findOnDesktop<ColourPickerContent>();
}

void closePicker()
{
    auto* picker = openPicker();
    ASSERT_NE (picker, nullptr);
    // The picker's parent is taken to be its CallOutBox. Its removal is awaited in the message
    // loop, and closePicker fails if the picker is still there.
    dynamic_cast<juce::CallOutBox*> (picker->getParentComponent())->dismiss();
    ASSERT_TRUE (runLoopUntil ([] { return openPicker() == nullptr; }));
}
} // namespace

// The default family is item 0 with ID 1 and is selected. All items, item 0 included, are in
// case-insensitive order. Building the content leaves stateRevision at 0.
TEST (FontSettings, DefaultFamilyIsListedFirstAndSelected)
{
    FontFixture f;
    const auto items = itemTexts (f.probe->fontBox());

    ASSERT_FALSE (items.isEmpty());
    EXPECT_EQ (items[0], juce::Font::getDefaultSansSerifFontName());
    EXPECT_EQ (items[0], "<Sans-Serif>");
    EXPECT_EQ (f.probe->fontBox().getText(), "<Sans-Serif>");
    EXPECT_EQ (f.probe->fontBox().getSelectedId(), 1);

    for (int i = 1; i < items.size(); ++i)
        EXPECT_LE (items[i - 1].compareIgnoreCase (items[i]), 0) << items[i - 1] << " before " << items[i];

    EXPECT_TRUE (items.contains ("DejaVu Sans"));
    EXPECT_EQ (f.processor.stateRevision.load(), 0) << "building the window writes nothing";
}

TEST (FontSettings, FamilyThatIsNotInstalledIsListedInItsPlace)
{
    FontFixture f ([] (CantabelAudioProcessor& p) { p.fontFamily = "bramble Serif"; });
    const auto items = itemTexts (f.probe->fontBox());

    // A family that is not installed is added once, in sorted position. The list then has one more
    // item than the installed typefaces, and the selected ID is its index plus one.
    const int at = items.indexOf ("bramble Serif");
    ASSERT_GE (at, 0);
    EXPECT_EQ (items.size(), juce::Font::findAllTypefaceNames().size() + 1);
    EXPECT_EQ (f.probe->fontBox().getSelectedId(), at + 1);
    // Both neighbours are indexed, so the added name must not land at either end of the list.
    EXPECT_LE (items[at - 1].compareIgnoreCase ("bramble Serif"), 0);
    EXPECT_GE (items[at + 1].compareIgnoreCase ("bramble Serif"), 0);
}

TEST (FontSettings, EmptyFamilyShowsNoSelection)
{
    // An empty family selects nothing and adds no item, so the box shows its "Font" placeholder
    // and lists exactly the installed typefaces.
    FontFixture f ([] (CantabelAudioProcessor& p) { p.fontFamily = {}; });
    EXPECT_EQ (f.probe->fontBox().getSelectedId(), 0);
    EXPECT_EQ (f.probe->fontBox().getTextWhenNothingSelected(), "Font");
    EXPECT_EQ (f.probe->fontBox().getNumItems(), juce::Font::findAllTypefaceNames().size());
}

TEST (FontSettings, ChoosingAFamilyStoresItAndReappliesTheFont)
{
    FontFixture f;
    f.probe->fontBox().setText ("DejaVu Sans", juce::sendNotificationSync);

    EXPECT_EQ (f.processor.fontFamily, "DejaVu Sans");
    EXPECT_EQ (f.processor.stateRevision.load(), 1);
    EXPECT_EQ (f.fontChanges, 1);
}

TEST (FontSettings, StoredSizeIsShownTruncated)
{
    // The shown text is truncated, not rounded (12.7 shows "12"). 14 shows as text with ID 0
    // because no listed item matches it. The stored value itself is never rewritten.
    const struct { float stored; const char* shown; int selectedId; } cases[] = {
        { 16.0f, "16", 16 },
        { 14.0f, "14", 0 },
        { 12.7f, "12", 12 },
    };
    for (const auto& c : cases)
    {
        FontFixture f ([&] (CantabelAudioProcessor& p) { p.editFontSize = c.stored; });
        EXPECT_EQ (f.probe->sizeBox().getText(), c.shown);
        EXPECT_EQ (f.probe->sizeBox().getSelectedId(), c.selectedId);
        EXPECT_EQ (f.processor.editFontSize, c.stored);
    }
}

TEST (FontSettings, TypedSizesAreReadAsTheirLeadingNumber)
{
    // stored -1: nothing stored, nothing notified.
    const struct { const char* typed; float stored; } cases[] = {
        { "300", 200.0f },
        { "3", 6.0f },
        { "18abc", 18.0f },
        { " 14", 14.0f },
        { "99999999999", 200.0f },
        { "016", 16.0f },
        { "24", 24.0f },
        { "abc", -1.0f },
        { "0", -1.0f },
        { "-12", -1.0f },
        { "", -1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        FontFixture f ([] (CantabelAudioProcessor& p) { p.editFontSize = 10.0f; });
        f.probe->sizeBox().setText (c.typed, juce::sendNotificationSync);

        // The table marks a rejected entry with -1, so any positive expectation means one write,
        // one revision and one font change.
        const bool accepted = c.stored > 0;
        EXPECT_EQ (f.processor.editFontSize, accepted ? c.stored : 10.0f);
        EXPECT_EQ (f.processor.stateRevision.load(), accepted ? 1 : 0);
        EXPECT_EQ (f.fontChanges, accepted ? 1 : 0);
        EXPECT_EQ (f.probe->sizeBox().getText(), c.typed) << "the box keeps what was typed";
    }
}

TEST (FontSettings, LayoutAtItsOwnSize)
{
    FontFixture f;
    ASSERT_EQ (f.content->getBounds(), juce::Rectangle<int> (0, 0, 400, 220));
    // resized() is called directly so the layout exists without a parent. The fixed 400x220 gives
    // four rows 38 px apart from y 16, labels 140 wide at x 16 and controls at x 156. The button's
    // right and bottom edges are 16 px inside the bounds (294 + 90 = 384, 176 + 28 = 204).
    f.content->resized();

    const juce::Rectangle<int> expected[] = {
        { 16, 16, 140, 30 }, { 156, 16, 220, 30 },
        { 16, 54, 140, 30 }, { 156, 54, 80, 30 },
        { 16, 92, 140, 30 }, { 156, 92, 90, 30 },
        { 16, 130, 140, 30 }, { 156, 130, 90, 30 },
        { 294, 176, 90, 28 },
    };
    const auto rows = f.probe->rows();
    // rows() must list the controls in the order of expected and hold no more than its nine
    // entries.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ (rows[i]->getBounds(), expected[i]) << "control " << i;
}

TEST (FontSettings, PickerWritesOpaqueColoursAndNeverTheFont)
{
    FontFixture f ([] (CantabelAudioProcessor& p) { p.fontColour = juce::Colour (0x80336699); });
    juce::Component holder;
    // The content is hosted in a desktop window so the colour button has an on-screen parent for
    // its call-out box.
    holder.addToDesktop (0);
    holder.setBounds (100, 100, 400, 220);
    holder.addAndMakeVisible (*f.content);

    f.probe->fontColourButton().triggerClick();
    ASSERT_TRUE (runLoopUntil ([] { return openPicker() != nullptr; }));
    auto* picker = openPicker();
    EXPECT_EQ (picker->getWidth(), 300);
    EXPECT_EQ (picker->getHeight(), 400);
    // A stored 0x80336699 shows as 0xff336699 but stays untouched until the selector changes. A
    // chosen 0x40a0b0c0 is then stored with full alpha, the background stays black, and
    // fontChanges stays 0.
    EXPECT_EQ (picker->selector.getCurrentColour(), juce::Colour (0xff336699)) << "shown opaque";
    EXPECT_EQ (f.processor.fontColour, juce::Colour (0x80336699)) << "stored as it was until changed";

    picker->selector.setCurrentColour (juce::Colour (0x40a0b0c0));
    // The change reaches the processor only while the message loop runs, so the test waits for the
    // revision to rise.
    ASSERT_TRUE (runLoopUntil ([&] { return f.processor.stateRevision.load() > 0; }));
    EXPECT_EQ (f.processor.fontColour, juce::Colour (0xffa0b0c0));
    EXPECT_EQ (f.processor.displayBackgroundColour, juce::Colour (0xff000000));
    EXPECT_EQ (f.fontChanges, 0);
    closePicker();
}

TEST (FontSettings, OpeningAndClosingAPickerWritesNothing)
{
    // A translucent stored background survives opening and closing its picker unchanged, with no
    // revision and no host notification.
    FontFixture f ([] (CantabelAudioProcessor& p) { p.displayBackgroundColour = juce::Colour (0x20101010); });
    HostNotifications host (f.processor);
    juce::Component holder;
    holder.addToDesktop (0);
    holder.setBounds (100, 100, 400, 220);
    holder.addAndMakeVisible (*f.content);

    f.probe->backgroundButton().triggerClick();
    ASSERT_TRUE (runLoopUntil ([] { return openPicker() != nullptr; }));
    closePicker();

    EXPECT_EQ (f.processor.displayBackgroundColour, juce::Colour (0x20101010));
    EXPECT_EQ (f.processor.stateRevision.load(), 0);
    EXPECT_EQ (host.count, 0);
}

TEST (FontSettings, PickerLeftOpenIsClosedWithThePluginWindow)
{
    WindowFixture w;
    // The settings open from a real plugin window and their controls are found on the desktop by
    // the button's name.
    w.probe->editPanel().openFontSettings();
    auto* font = findOnDesktop<juce::TextButton> ("Choose...");
    ASSERT_NE (font, nullptr);
    font->triggerClick();
    ASSERT_TRUE (runLoopUntil ([] { return openPicker() != nullptr; }));
    auto* picker = openPicker();
    // The SafePointer turns null once the call-out box is deleted, so the wait below can observe
    // that.
    const juce::Component::SafePointer<juce::Component> box (picker->getParentComponent());

    const auto colour = w.processor.fontColour;
    w.close();
    // The revision is read after close() because the close itself raises it once. Any later rise
    // would come from the picker.
    const int revision = w.processor.stateRevision.load();
    // If the picker outlives the window, a colour chosen on it must change neither the font colour
    // nor the revision.
    if (box != nullptr && openPicker() != nullptr)
        openPicker()->selector.setCurrentColour (juce::Colours::red);

    EXPECT_TRUE (runLoopUntil ([&] { return box == nullptr; }));
    EXPECT_EQ (w.processor.fontColour, colour);
    EXPECT_EQ (w.processor.stateRevision.load(), revision);
}
