// Load LRC and Save LRC: the operations of the Edit Mode panel that read and write ".lrc" files.

#include "EditModeComponent.h"

#include <sys/stat.h>

namespace
{
constexpr int delayBeforeLoadChooserMs = 150;
constexpr size_t outputBufferBytes = 16384;

/** Writes the UTF-8 bytes with each lone LF as CR LF, in runs between line feeds. */
bool writeWithCrLf (juce::OutputStream& out, const char* bytes, size_t size)
{
    size_t runStart = 0;
    const auto writeRun = [&] (size_t end) { return end == runStart || out.write (bytes + runStart, end - runStart); };

    for (size_t i = 0; i < size; ++i)
    {
        if (bytes[i] == '\r' && i + 1 < size && bytes[i + 1] == '\n')
        {
            ++i; // the pair stays in the run
        }
        else if (bytes[i] == '\n')
        {
            if (! writeRun (i) || ! out.write ("\r\n", 2))
                return false;
            runStart = i + 1;
        }
    }

    return writeRun (size);
}

/** Gives the new file the permission bits of the file it replaces; true when there is none. */
bool keepPermissionsOf (const juce::File& target, const juce::File& replacement)
{
    struct stat old;
    if (stat (target.getFullPathName().toRawUTF8(), &old) != 0)
        return true;

    return chmod (replacement.getFullPathName().toRawUTF8(), old.st_mode & 07777) == 0;
}

bool writeLyricFile (const juce::File& target, const juce::String& text)
{
    // Written beside the target and moved into its place only when complete.
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    bool written = false;
    {
        juce::FileOutputStream out (temp.getFile(), outputBufferBytes);
        if (out.openedOk())
        {
            const auto utf8 = text.toRawUTF8();
            written = writeWithCrLf (out, utf8, text.getNumBytesAsUTF8());
            out.flush();
            // The flush drops the result of a short last write (a disk that just filled up);
            // the file's size shows it.
            written = written && out.getStatus().wasOk() && temp.getFile().getSize() == out.getPosition();
        }
    }
    return written && keepPermissionsOf (target, temp.getFile()) && temp.overwriteTargetFileWithTemporary();
}

juce::MessageBoxOptions warningBox (const juce::String& title, const juce::String& message)
{
    return juce::MessageBoxOptions()
        .withIconType (juce::MessageBoxIconType::WarningIcon)
        .withTitle (title)
        .withMessage (message);
}
} // namespace

void EditModeComponent::showWarning (const juce::String& title, const juce::String& message)
{
    dialogs.showMessageBox (warningBox (title, message).withButton (TRANS ("OK")), nullptr);
}

void EditModeComponent::confirmLoad()
{
    const auto options = warningBox ("Load LRC File",
                                     "Loading a file will replace the current lyric text. This cannot be undone. Continue?")
                             .withButton ("Load")
                             .withButton ("Cancel");

    juce::Component::SafePointer<EditModeComponent> safeThis (this);
    dialogs.showMessageBox (options, [safeThis] (int result)
    {
        if (result != 1)
            return;

        // A short pause lets the alert window go before the chooser comes up.
        juce::Timer::callAfterDelay (delayBeforeLoadChooserMs, [safeThis]
        {
            if (auto* panel = safeThis.getComponent())
                panel->launchLoadChooser();
        });
    });
}

void EditModeComponent::launchFileChooser (const juce::String& title, int modeFlags,
                                           void (EditModeComponent::*onChosen) (const juce::File&))
{
    // No starting folder or file: nothing is remembered between operations.
    auto chooser = std::make_shared<juce::FileChooser> (title, juce::File(), "*.lrc", true, false, nullptr);
    juce::Component::SafePointer<EditModeComponent> safeThis (this);
    dialogs.launchChooser (chooser, modeFlags | juce::FileBrowserComponent::canSelectFiles,
                           [safeThis, onChosen] (const juce::File& file)
                           {
                               if (auto* panel = safeThis.getComponent())
                                   (panel->*onChosen) (file);
                           });
}

void EditModeComponent::launchLoadChooser()
{
    launchFileChooser ("Load LRC File", juce::FileBrowserComponent::openMode, &EditModeComponent::loadChosenFile);
}

void EditModeComponent::loadChosenFile (const juce::File& file)
{
    if (file == juce::File())
        return;

    juce::FileInputStream in (file);
    if (in.failedToOpen())
    {
        showWarning ("Load LRC File", "Couldn't open \"" + file.getFullPathName() + "\" for reading.");
        return;
    }

    audioProcessor.setLyricText (in.readEntireStreamAsString());
    refreshFromProcessor();
}

void EditModeComponent::launchSaveChooser()
{
    launchFileChooser ("Save LRC File",
                       juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                       &EditModeComponent::saveChosenFile);
}

void EditModeComponent::saveChosenFile (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    // The chooser has asked before replacing the file named in it, not the ".lrc" one written
    // in its place.
    const auto target = chosen.hasFileExtension ("lrc") ? chosen : chosen.withFileExtension ("lrc");
    if (target == chosen || ! target.exists())
    {
        saveToFile (target);
        return;
    }

    const auto options = warningBox ("Save LRC File",
                                     "Saving will replace the file \"" + target.getFullPathName()
                                         + "\". This cannot be undone. Continue?")
                             .withButton ("Replace")
                             .withButton ("Cancel");

    juce::Component::SafePointer<EditModeComponent> safeThis (this);
    dialogs.showMessageBox (options, [safeThis, target] (int result)
    {
        if (auto* panel = safeThis.getComponent(); panel != nullptr && result == 1)
            panel->saveToFile (target);
    });
}

void EditModeComponent::saveToFile (const juce::File& target)
{
    if (! writeLyricFile (target, audioProcessor.rawLyricText))
        showWarning ("Save LRC File", "Couldn't write to \"" + target.getFullPathName() + "\".");
}
