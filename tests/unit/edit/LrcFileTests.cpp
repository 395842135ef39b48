/*
 * Calls the panel's loadChosenFile and saveChosenFile directly on files in a fresh temporary
 * folder, with no chooser in between. Loading decodes the bytes, hands the text to the processor
 * and editor, and warns when the file cannot be read. Saving writes UTF-8 with CR LF line ends and
 * no byte order mark, renames the target to .lrc and asks before replacing an .lrc beside a typed
 * name. When a write fails, the old file, its permissions and the folder listing stay as they
 * were. Failures show only as logged message boxes.
 */
#include "EditTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
// Builds exact byte sequences, zero bytes included, which the char* overload below cannot, since
// it measures with strlen.
juce::MemoryBlock bytesOf (std::initializer_list<int> bytes)
{
    juce::MemoryBlock block;
    for (auto b : bytes)
        block.append (&b, 1); // little-endian: the low byte
    return block;
}

// Stops at the first zero byte, so it suits only text without one.
juce::MemoryBlock bytesOf (const char* text)
{
    return juce::MemoryBlock (text, strlen (text));
}

juce::MemoryBlock contentsOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

/** Everything in the folder, hidden files included. */
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    // Sorted case-sensitively so listings compare equal whatever order the file system returns;
    // any leftover file from a save shows up here.
    names.sort (false);
    return names;
}

class LrcFiles : public ::testing::Test
{
protected:
    // Each test gets its own folder, removed with everything in it afterwards.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    const juce::File folder = cantabel::test::uniqueTempChild ("cantabel-edit");
};

struct LoadCase
{
    const char* name;
    juce::MemoryBlock bytes;
    juce::String expected;
};
} // namespace

TEST_F (LrcFiles, LoadDecodesByTheFrameworkRule)
{
    const auto e = juce::String::charToString (0xe9);
    const auto zwsp = juce::String::charToString (0x200b);
    // A leading UTF-8 or UTF-16 mark selects that encoding and is dropped; both UTF-16 byte orders
    // decode; bytes that are not valid UTF-8 map each to the code point of its value; zero-width
    // characters and CR LF pairs reach the processor as they are.
    const LoadCase cases[] = {
        { "empty", {}, {} },
        { "single byte", bytesOf ({ 0x41 }), "A" },
        { "single byte above ASCII", bytesOf ({ 0xe9 }), e },
        { "UTF-8", bytesOf ("[00:01.00]Caf\xc3\xa9"), "[00:01.00]Caf" + e },
        { "UTF-8 with mark", bytesOf ("\xef\xbb\xbf[00:01.00]Hi"), "[00:01.00]Hi" },
        { "UTF-8 mark only", bytesOf ("\xef\xbb\xbf"), {} },
        { "UTF-16 LE", bytesOf ({ 0xff, 0xfe, 'H', 0, 0xe9, 0, '\n', 0 }), "H" + e + "\n" },
        { "UTF-16 BE", bytesOf ({ 0xfe, 0xff, 0, 'H', 0, 0xe9, 0, '\n' }), "H" + e + "\n" },
        { "Windows-1252 byte", bytesOf ("caf\xe9 au lait"), "caf" + e + " au lait" },
        { "zero-width spaces kept", bytesOf ("one\xe2\x80\x8btwo"), "one" + zwsp + "two" },
        { "CR LF kept", bytesOf ("[00:01.00]A\r\n[00:02.00]B\r\n"), "[00:01.00]A\r\n[00:02.00]B\r\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto source = file ("song.lrc");
        // Removed first, so create() makes a new empty file and appendData writes only this case's
        // bytes.
        source.deleteFile();
        ASSERT_TRUE (source.create() && source.appendData (c.bytes.getData(), c.bytes.getSize()));

        edittest::PanelFixture f ("previous text"); // read-only: loading still works
        f.panel->loadChosenFile (source);

        EXPECT_EQ (f.processor.rawLyricText, c.expected);
        // This framework version's text editor holds a CR LF pair as one line feed.
        EXPECT_EQ (f.probe->editor().getText(), c.expected.replace ("\r\n", "\n"));
        EXPECT_TRUE (f.log.boxes.empty());
    }
}

TEST_F (LrcFiles, LoadParsesTheNewLines)
{
    // Any extension loads; the name plays no part.
    const auto source = file ("any name.txt");
    ASSERT_TRUE (source.replaceWithText ("[00:01.00]First\n[00:02.50]Second\n"));
    edittest::PanelFixture f;
    f.panel->loadChosenFile (source);
    ASSERT_EQ (f.processor.timedLines.size(), 2u);
    EXPECT_EQ (f.processor.timedLines[1].text, "Second");
    // The load counts as one setLyricText, and the processor's timed lines follow the new text.
    EXPECT_EQ (f.lyricTextCalls(), 1);
}

TEST_F (LrcFiles, UnreadableFileWarnsAndKeepsTheText)
{
    const auto missing = file ("gone.lrc");
    edittest::PanelFixture f ("[00:01.00]Keep me");
    // A missing file takes the unreadable path: nothing changes, and one OK-only warning is
    // logged.
    f.panel->loadChosenFile (missing);

    EXPECT_EQ (f.processor.rawLyricText, "[00:01.00]Keep me");
    EXPECT_EQ (f.probe->editor().getText(), "[00:01.00]Keep me");
    EXPECT_EQ (f.lyricTextCalls(), 0);
    ASSERT_EQ (f.log.boxes.size(), 1u);
    const auto& box = f.log.boxes[0].options;
    EXPECT_EQ (box.getIconType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (box.getTitle(), "Load LRC File");
    EXPECT_EQ (box.getMessage(), "Couldn't open \"" + missing.getFullPathName() + "\" for reading.");
    EXPECT_EQ (box.getNumButtons(), 1);
    EXPECT_EQ (box.getButtonText (0), "OK");
    // The warning carries no result callback, as there is nothing to decide.
    EXPECT_FALSE (f.log.boxes[0].onResult);
}

TEST_F (LrcFiles, SaveWritesCrLfUtf8WithoutMark)
{
    // LF and CR LF both become CR LF; a lone CR, even at the end, is written as it is; empty text
    // gives an empty file; U+00E9 becomes its two UTF-8 bytes with no mark ahead of them.
    const std::pair<juce::String, juce::MemoryBlock> cases[] = {
        { "a\nb\r\nc\rd", bytesOf ({ 0x61, 0x0d, 0x0a, 0x62, 0x0d, 0x0a, 0x63, 0x0d, 0x64 }) },
        { {}, {} },
        { "\n\n", bytesOf ("\r\n\r\n") },
        { "end\r", bytesOf ("end\r") },
        { juce::String::charToString (0xe9) + "\n", bytesOf ({ 0xc3, 0xa9, 0x0d, 0x0a }) },
    };

    for (const auto& [text, bytes] : cases)
    {
        SCOPED_TRACE (text.quoted());
        const auto target = file ("out.lrc");
        // The longer old contents show that the target is fully replaced, not overwritten in place
        // up to the new length.
        ASSERT_TRUE (target.replaceWithText ("older and longer contents that must go"));

        edittest::PanelFixture f (text);
        // Set again after the panel exists, so the save reads exactly this text.
        f.processor.rawLyricText = text;
        f.panel->saveChosenFile (target);

        EXPECT_EQ (contentsOf (target), bytes);
        EXPECT_TRUE (f.log.boxes.empty());
        // Saving leaves the processor's revision alone and, per the listing, leaves no extra file
        // behind.
        EXPECT_EQ (f.processor.stateRevision.load(), f.revisionAtStart);
        EXPECT_EQ (namesIn (folder), juce::StringArray ("out.lrc"));
    }
}

TEST_F (LrcFiles, CrLfFileKeepsItsLineBreaksThroughEditsAndSaves)
{
    const auto source = file ("crlf.lrc");
    const auto fileBytes = bytesOf ("[00:01.00]One\r\n[00:02.00]Two\r\nThree\r\n");
    ASSERT_TRUE (source.replaceWithData (fileBytes.getData(), fileBytes.getSize()));

    edittest::PanelFixture f;
    f.panel->loadChosenFile (source);
    // Loaded and saved without an edit, the CR LF bytes come back unchanged, since the processor
    // kept the pairs.
    f.panel->saveChosenFile (file ("untouched.lrc"));
    EXPECT_EQ (contentsOf (file ("untouched.lrc")), fileBytes);

    // The text editor holds the pairs as line feeds: an edit hands those to the processor.
    f.probe->setEditable (true);
    auto& editor = f.probe->editor();
    // Caret 13 is just after "[00:01.00]One"; the typed '!' reaches the processor asynchronously,
    // hence the wait.
    editor.setCaretPosition (13);
    ASSERT_TRUE (editor.keyPressed (juce::KeyPress ('!', 0, '!')));
    ASSERT_TRUE (edittest::runLoopUntil ([&f] { return f.processor.rawLyricText.contains ("!"); }));
    EXPECT_EQ (f.processor.rawLyricText, "[00:01.00]One!\n[00:02.00]Two\nThree\n");

    editor.setCaretPosition (editor.getText().indexOf ("Three"));
    f.processor.positionSeconds = 3.0;
    f.panel->insertTimeTag();
    EXPECT_EQ (f.processor.rawLyricText, "[00:01.00]One!\n[00:02.00]Two\n[00:03.00]Three\n");
    // The stamped line was the last one and had a line feed, so the caret ends at the very end of
    // the text.
    EXPECT_EQ (editor.getCaretPosition(), editor.getTotalNumChars());
    EXPECT_EQ (f.processor.timedLines.size(), 3u);

    f.panel->saveChosenFile (file ("edited.lrc"));
    EXPECT_EQ (contentsOf (file ("edited.lrc")), bytesOf ("[00:01.00]One!\r\n[00:02.00]Two\r\n[00:03.00]Three\r\n"));
    EXPECT_TRUE (f.log.boxes.empty());
}

TEST_F (LrcFiles, SaveNamesTheFileLrc)
{
    // Only the last extension is replaced by .lrc, and an .lrc extension in any letter case is
    // kept.
    const std::pair<const char*, const char*> cases[] = {
        { "Song", "Song.lrc" }, { "Song.txt", "Song.lrc" }, { "song.LRC", "song.LRC" }, { "two.dots.txt", "two.dots.lrc" },
    };
    for (const auto& [chosen, written] : cases)
    {
        SCOPED_TRACE (chosen);
        // A subfolder per case means an .lrc written by an earlier case never sits beside the next
        // chosen name, where it would bring the replace question.
        const auto sub = folder.getChildFile (chosen + juce::String ("-dir"));
        ASSERT_TRUE (sub.createDirectory());
        const auto chosenFile = sub.getChildFile (chosen);
        if (juce::String (chosen) != written)
        {
            // The chosen file itself exists with other text, so the test can see that it is left
            // untouched.
            ASSERT_TRUE (chosenFile.replaceWithText ("left alone"));
        }

        edittest::PanelFixture f ("[00:01.00]Words");
        f.panel->saveChosenFile (chosenFile);

        // The text has no line feed, and none is appended on save.
        EXPECT_EQ (sub.getChildFile (written).loadFileAsString(), "[00:01.00]Words");
        if (juce::String (chosen) != written && chosenFile.exists())
        {
            EXPECT_EQ (chosenFile.loadFileAsString(), "left alone");
        }
        EXPECT_TRUE (f.log.boxes.empty());
    }
}

TEST_F (LrcFiles, FailedSavesWarnAndLoseNothing)
{
    const auto blocker = file ("plain.txt");
    ASSERT_TRUE (blocker.replaceWithText ("a file, not a folder"));
    const auto busy = file ("Busy.lrc");
    ASSERT_TRUE (busy.createDirectory());
    ASSERT_TRUE (busy.getChildFile ("inside").replaceWithText ("keeps the folder from going"));

    const juce::File targets[] = {
        file ("missing").getChildFile ("Song.lrc"), // folder does not exist
        blocker.getChildFile ("Song.lrc"),          // folder is a file
        busy,                                       // target cannot be replaced
    };
    // The listing before the saves; each failed save must leave it as it was.
    const auto before = namesIn (folder);

    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.getFullPathName());
        edittest::PanelFixture f ("[00:01.00]Words\n");
        f.panel->saveChosenFile (target);

        // One OK warning per failed save, naming the target as chosen.
        ASSERT_EQ (f.log.boxes.size(), 1u);
        const auto& box = f.log.boxes[0].options;
        EXPECT_EQ (box.getIconType(), juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (box.getTitle(), "Save LRC File");
        EXPECT_EQ (box.getMessage(), "Couldn't write to \"" + target.getFullPathName() + "\".");
        EXPECT_EQ (box.getButtonText (0), "OK");
        EXPECT_EQ (namesIn (folder), before);
    }
    EXPECT_EQ (blocker.loadFileAsString(), "a file, not a folder");
    EXPECT_EQ (busy.getChildFile ("inside").loadFileAsString(), "keeps the folder from going");
    // The folder in the way keeps its contents and gains nothing.
    EXPECT_EQ (namesIn (busy), juce::StringArray ("inside"));
}

TEST_F (LrcFiles, WriteThatFailsPartWayKeepsTheOldTarget)
{
    const auto target = file ("Song.lrc");
    const juce::String oldText = "[00:01.00]The old words\r\n";
    const juce::String line = "[00:01.00]A line long enough to fill the disk\n"; // 48 bytes written

    // A file size limit of 64 KiB stands for a full disk: writes past it fail (as root too).
    // 20,000 lines fail while the text goes out; 1,400 lines (67,200 bytes) fill the buffered
    // runs below the limit and fail only in the last write, at the flush.
    for (int lines : { 20000, 1400 })
    {
        SCOPED_TRACE (lines);
        // The old target is rewritten each pass, since the check is that a failed save keeps it.
        ASSERT_TRUE (target.replaceWithText (oldText));
        edittest::PanelFixture f;
        // What a save writes; the text editor plays no part.
        f.processor.rawLyricText = juce::String::repeatedString (line, lines);

        rlimit saved {};
        ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &saved), 0);
        // SIGXFSZ would end the process when a write passes the limit; with it ignored, the write
        // fails with an error the save can report.
        const auto savedSignal = std::signal (SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 64 * 1024;
        ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);
        f.panel->saveChosenFile (target);
        // The limit and handler are restored before any assertion, so a failed check cannot leave
        // them in place for later tests.
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, savedSignal);

        ASSERT_EQ (f.log.boxes.size(), 1u);
        EXPECT_EQ (f.log.boxes[0].options.getMessage(), "Couldn't write to \"" + target.getFullPathName() + "\".");
        // The old bytes survive whole, and no partial file is left beside them.
        EXPECT_EQ (target.loadFileAsString(), oldText);
        EXPECT_EQ (namesIn (folder), juce::StringArray ("Song.lrc"));
    }
}

TEST_F (LrcFiles, ReplacingTheLrcFileBesideTheTypedNameAsksFirst)
{
    const auto target = file ("Song.lrc");
    const auto oldBytes = bytesOf ("[00:01.00]Old words\r\nno line end at the close");
    const auto newBytes = bytesOf ("[00:02.00]New words\r\n");

    // The answer (0 is also a dismissed box), whether the plug-in window closes while the
    // question is open, and what Song.lrc holds afterwards.
    const struct
    {
        int answer;
        bool closeFirst;
        const juce::MemoryBlock& expected;
    } answers[] = {
        { 1, false, newBytes },
        { 0, false, oldBytes },
        { 1, true, oldBytes },
    };

    // "Song" and "Song.txt" both resolve to the existing Song.lrc, a different file from the one
    // chosen, so the panel itself asks before replacing it.
    for (const auto& typed : { "Song", "Song.txt" })
        for (const auto& a : answers)
        {
            SCOPED_TRACE (juce::String (typed) + " answered " + juce::String (a.answer) + (a.closeFirst ? " after closing" : ""));
            ASSERT_TRUE (target.replaceWithData (oldBytes.getData(), oldBytes.getSize()));
            edittest::PanelFixture f ("[00:02.00]New words\n");

            f.panel->saveChosenFile (file (typed));
            ASSERT_EQ (f.log.boxes.size(), 1u);
            const auto box = f.log.boxes[0];
            EXPECT_EQ (box.options.getIconType(), juce::MessageBoxIconType::WarningIcon);
            EXPECT_EQ (box.options.getTitle(), "Save LRC File");
            EXPECT_EQ (box.options.getMessage(), "Saving will replace the file \"" + target.getFullPathName()
                                                     + "\". This cannot be undone. Continue?");
            ASSERT_EQ (box.options.getNumButtons(), 2);
            EXPECT_EQ (box.options.getButtonText (0), "Replace");
            EXPECT_EQ (box.options.getButtonText (1), "Cancel");
            EXPECT_EQ (box.options.getAssociatedComponent(), nullptr);

            edittest::runLoopFor (50); // nothing is written while the question is open
            EXPECT_EQ (contentsOf (target), oldBytes);

            // Closing before answering must turn even a Replace into nothing written.
            if (a.closeFirst)
                f.closePanel();
            box.onResult (a.answer);
            edittest::runLoopFor (50);
            EXPECT_EQ (contentsOf (target), a.expected);
            EXPECT_EQ (f.log.boxes.size(), 1u);
            // Whatever the answer, Song.lrc stays the only file, so no .txt or temporary file
            // appears.
            EXPECT_EQ (namesIn (folder), juce::StringArray ("Song.lrc"));
        }
}

TEST_F (LrcFiles, ReplacedFileKeepsItsPermissions)
{
    const auto target = file ("Song.lrc");

    // The modes differ from one another, so a kept mode can be told apart from a fixed one.
    for (const auto mode : { 0640, 0600, 0664 })
    {
        SCOPED_TRACE (std::to_string (mode));
        ASSERT_TRUE (target.replaceWithText ("[00:01.00]Old words\r\n"));
        ASSERT_EQ (chmod (target.getFullPathName().toRawUTF8(), (mode_t) mode), 0);

        edittest::PanelFixture f ("[00:02.00]New words\n");
        // Choosing Song.lrc itself replaces it with no question, unlike a typed name that leads to
        // it.
        f.panel->saveChosenFile (target);

        struct stat after;
        ASSERT_EQ (stat (target.getFullPathName().toRawUTF8(), &after), 0);
        // Only the permission bits are compared; the file-type bits of st_mode are masked away.
        EXPECT_EQ (after.st_mode & 07777, (mode_t) mode);
        EXPECT_EQ (target.loadFileAsString(), "[00:02.00]New words\r\n");
        EXPECT_TRUE (f.log.boxes.empty());
    }
}
