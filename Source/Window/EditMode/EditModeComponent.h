#pragma once

#include "CantabelAudioProcessor.h"
#include "LyricTextEditor.h"
#include "SettingsWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class RemoteServer;

namespace cantabel
{
/** 10 when the line starts with a time tag of the form [mm:ss.xx], else 0. */
int leadingTimeTagLength (const juce::String& line);

bool isAsciiDigit (juce::juce_wchar c) noexcept;

/** How the panel shows its message boxes and file choosers; tests replace these to watch them. */
struct EditModeDialogs
{
    /** Shows a box; the callback (may be empty) gets the result. */
    std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)> showMessageBox;
    /** Launches the chooser with the flags and calls back with the chosen file (empty when
        cancelled). The callback keeps the chooser alive until it has run. */
    std::function<void (std::shared_ptr<juce::FileChooser>, int, std::function<void (const juce::File&)>)> launchChooser;

    /** The framework's asynchronous alert window and native chooser. */
    static EditModeDialogs system();
};
} // namespace cantabel

/** The Edit Mode face of the plug-in window: header, settings buttons, editing buttons and
    the lyric text, whose every change goes at once to the processor. */
class EditModeComponent : public juce::Component,
                          public juce::TextEditor::Listener
{
public:
    EditModeComponent (CantabelAudioProcessor& processor, std::unique_ptr<RemoteServer>* remoteServerSlot);
    ~EditModeComponent() override;

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void textEditorTextChanged (juce::TextEditor& editor) override;

    /** Shows the processor's lyric text without telling the processor, then applies the font. */
    void refreshFromProcessor();
    /** Called on every tick of the window: after a host restore, shows the restored text (the
        caret keeps its index where the text is long enough) and font, telling the processor
        nothing. */
    void followRestoredState();
    void applyFont();
    void updateEditability();

    void insertTimeTag();

    void confirmLoad();
    void launchLoadChooser();
    void loadChosenFile (const juce::File& file);
    void launchSaveChooser();
    void saveChosenFile (const juce::File& chosen);

    void openFontSettings();
    void openRemoteSettings();

    /** The editor's timer keeps Edit Mode while this is on. */
    bool isHoldEditModeOn() const noexcept { return holdEditModeToggle.getToggleState(); }

private:
    friend struct EditModeProbe;

    using SettingsWindowPtr = std::unique_ptr<cantabel::internal::FloatingSettingsWindow>;
    using ContentFactory = std::function<std::unique_ptr<cantabel::internal::SettingsContentBase>()>;
    void openSettingsWindow (SettingsWindowPtr& window, const juce::String& title, const ContentFactory& makeContent);
    void launchFileChooser (const juce::String& title, int modeFlags, void (EditModeComponent::*onChosen) (const juce::File&));
    void showWarning (const juce::String& title, const juce::String& message);
    void saveToFile (const juce::File& target);
    void setTextSilently (const juce::String& text);

    CantabelAudioProcessor& audioProcessor;
    juce::Rectangle<int> headerArea;
    juce::TextButton fontSettingsButton { "Font Settings" };
    juce::TextButton remoteSettingsButton { "Remote Settings" };
    std::unique_ptr<RemoteServer>* serverSlot;
    SettingsWindowPtr fontSettingsWindow;
    SettingsWindowPtr remoteSettingsWindow;
    juce::TextButton insertTimeButton { "Insert Time" };
    juce::ToggleButton holdEditModeToggle { "Hold Edit Mode" };
    juce::ToggleButton editTextToggle { "Edit Text" };
    juce::TextButton loadLrcButton { "Load LRC" };
    juce::TextButton saveLrcButton { "Save LRC" };
    juce::Label lyricsLabel { juce::String(), "Lyrics (LRC format)" };
    SanitizingLyricTextEditor lyricEditor;
    bool suppressTextChange = false;
    int shownRestoreCount = 0;

public:
    /** Shows the warning boxes and launches the file choosers; tests put a recorder here. */
    cantabel::EditModeDialogs dialogs = cantabel::EditModeDialogs::system();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditModeComponent)
};
