// A host restore (a DAW's undo, a preset, a reverted project) while the plug-in window is open:
// the Edit Mode text follows it on the editor's next tick, so the next keystroke edits the
// restored lyrics instead of bringing the old ones back.

#include "EditModeProbe.h"
#include "EditorTestSupport.h"
#include "TempFiles.h"

#include <gtest/gtest.h>

using namespace editortest;
using cantabel::test::runLoopFor;

namespace
{
juce::MemoryBlock stateWith (const juce::String& lyrics, float editFontSize)
{
    CantabelAudioProcessor source;
    source.rawLyricText = lyrics;
    source.editFontSize = editFontSize;
    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}

void restore (CantabelAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

void type (SanitizingLyricTextEditor& editor, juce::juce_wchar c)
{
    ASSERT_TRUE (editor.keyPressed (juce::KeyPress (c, 0, c)));
}

/** An open window over a song, its Edit Mode text editable. */
struct EditableWindow
{
    EditableWindow()
    {
        f.processor.rawLyricText = "[00:01.00]Lanterns on the quay\n[00:04.00]Gulls above\n";
        f.open();
        panel = std::make_unique<EditModeProbe> (f.probe->editPanel());
        panel->setEditable (true);
    }

    SanitizingLyricTextEditor& editor() { return panel->editor(); }

    WindowFixture f { false };
    std::unique_ptr<EditModeProbe> panel;
};
} // namespace

TEST (HostRestore, OpenEditModeShowsTheRestoredTextOnTheNextTick)
{
    // The restored text, the caret before, the caret after: kept where the text is long enough.
    const struct
    {
        const char* text;
        int caret, expectedCaret;
    } cases[] = {
        { "[00:02.00]Rain at the window\n[00:06.00]Bells\n", 12, 12 },
        { "[00:02.00]Rain\n", 30, 15 },
        { "", 5, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EditableWindow w;
        auto& f = w.f;
        auto& editor = w.editor();
        editor.setCaretPosition (c.caret);

        restore (f.processor, stateWith (c.text, 30.0f));
        const int revision = f.processor.stateRevision.load();
        HostNotifications notifications (f.processor);

        f.tick();
        EXPECT_EQ (editor.getText(), c.text);
        EXPECT_EQ (editor.getCaretPosition(), c.expectedCaret);
        EXPECT_FLOAT_EQ (editor.getFont().getHeight(), 30.0f);

        // Nothing goes back to the processor: no text change, no state change.
        runLoopFor (50);
        f.tick();
        EXPECT_EQ (f.processor.rawLyricText, c.text);
        EXPECT_EQ (f.processor.stateRevision.load(), revision);
        EXPECT_EQ (notifications.count, 0);

        // The next keystroke edits the restored text.
        type (editor, '!');
        ASSERT_TRUE (runLoopUntil ([&] { return f.processor.rawLyricText.contains ("!"); }));
        const juce::String restored (c.text);
        EXPECT_EQ (f.processor.rawLyricText,
                   restored.substring (0, c.expectedCaret) + "!" + restored.substring (c.expectedCaret));
    }
}

// Typing, Insert Time and Load LRC are already on screen: the ticks after them leave the
// selection, the caret and the undo history alone, also when the processor holds the loaded
// file's CR LF pairs, which the text editor shows as line feeds.
TEST (HostRestore, ThePanelsOwnChangesAreNotShownAgain)
{
    const auto song = cantabel::test::uniqueTempChild ("cantabel-restore", ".lrc");
    ASSERT_TRUE (song.replaceWithText ("[00:01.00]From the file\r\n[00:03.00]Second line\r\n", false, false, nullptr));

    EditableWindow w;
    auto& f = w.f;
    auto& editor = w.editor();

    f.probe->editPanel().loadChosenFile (song);
    ASSERT_TRUE (f.processor.rawLyricText.contains ("\r\n"));
    editor.setHighlightedRegion ({ 10, 14 });
    f.tick (3);
    EXPECT_EQ (editor.getHighlightedRegion(), juce::Range<int> (10, 14));

    editor.setCaretPosition (14);
    type (editor, 'X');
    ASSERT_TRUE (runLoopUntil ([&] { return f.processor.rawLyricText.contains ("X"); }));
    f.tick (3);
    EXPECT_EQ (editor.getCaretPosition(), 15);
    ASSERT_TRUE (editor.undo()); // the typing is still in the undo history
    EXPECT_EQ (editor.getText(), "[00:01.00]From the file\n[00:03.00]Second line\n");

    f.processor.positionSeconds = 7.0;
    editor.setCaretPosition (0);
    f.probe->editPanel().insertTimeTag();
    const auto stamped = editor.getText();
    f.tick (3);
    EXPECT_EQ (editor.getText(), stamped);
    EXPECT_EQ (editor.getCaretPosition(), stamped.indexOf ("\n") + 1);

    song.deleteFile();
}
