// Pictures of the window in both modes and of both settings windows, drawn headless into the
// build folder to be looked at.

#include "CantabelLookAndFeel.h"
#include "DisplayModeProbe.h"
#include "EditorTestSupport.h"
#include "FontSettingsContent.h"
#include "RemoteSettingsContent.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace editortest;

namespace
{
void savePicture (juce::Component& component, const juce::String& name)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    const juce::File folder (CANTABEL_EDITOR_PICTURES_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

constexpr const char* song = "[00:01.00]Lanterns along the quay\n[00:04.50]the tide keeps its own time\n"
                             "\n[00:08.00]we sing until the boats come home\n[00:12.00]and the gulls go quiet\n";
} // namespace

TEST (Pictures, WindowInBothModes)
{
    WindowFixture f (false);
    f.processor.setLyricText (song);
    f.open();
    savePicture (*f.editor, "window-edit-mode");

    f.playHead.playing = true;
    f.playHead.seconds = 5.0;
    ASSERT_EQ (f.ticksUntilSwitch(), 6);
    // The Display Mode panel reads the processor on its own tick.
    DisplayModeProbe (f.probe->displayPanel()).tick();
    savePicture (*f.editor, "window-display-mode");
    EXPECT_EQ (f.editor->getWidth(), 1080);
}

TEST (Pictures, SettingsWindows)
{
    CantabelLookAndFeel lookAndFeel;
    CantabelAudioProcessor processor;
    std::unique_ptr<RemoteServer> slot;
    processor.remoteServerPort = freePort();

    cantabel::internal::FontSettingsContent font (processor, {});
    font.setLookAndFeel (&lookAndFeel);
    savePicture (font, "font-settings");
    font.setLookAndFeel (nullptr);

    processor.remoteServerEnabled = true;
    // The status in both of its running forms: alone, and with the page folder's line.
    for (const auto* pagesDir : { "", "/tmp" })
    {
        ::setenv ("CANTABEL_REMOTE_DIR", pagesDir, 1);
        slot = std::make_unique<RemoteServer> (processor.remoteServerPort);
        ::unsetenv ("CANTABEL_REMOTE_DIR");
        ASSERT_TRUE (slot->isRunning()) << slot->startError;

        cantabel::internal::RemoteSettingsContent remote (processor, &slot);
        remote.setLookAndFeel (&lookAndFeel);
        savePicture (remote, *pagesDir == 0 ? "remote-display-settings" : "remote-display-settings-pages-folder");
        remote.setLookAndFeel (nullptr);
        slot.reset();
    }
}
