/*
 * Builds the Edit Mode panel, which lays out and paints a header, two button rows and the lyric
 * editor, and keeps the editor and the processor's lyric text in step. The user's edits reach the
 * processor through textEditorTextChanged. Text coming from the processor is set with
 * suppressTextChange raised, so it is not sent back. The window's tick calls followRestoredState,
 * which reloads only when the processor's restoreCount has moved. Time tags are stamped at the
 * caret from the playback position, and each settings kind has one floating window that is raised
 * while visible and rebuilt otherwise.
 */
#include "EditModeComponent.h"

#include "FontSettingsContent.h"
#include "Palette.h"
#include "RemoteSettingsContent.h"
#include "TextWidth.h"

namespace cantabel
{
bool isAsciiDigit (juce::juce_wchar c) noexcept
{
    // Unsigned wrap-around lets one comparison check both bounds: a character below '0' becomes a
    // huge value and fails.
    return (juce::uint32) (c - '0') <= 9;
}

// Only the fixed ten-character form counts. [01:23.45] gives 10, while [1:23.45] or [01:23.456]
// give 0.
int leadingTimeTagLength (const juce::String& line)
{
    // This length check also keeps the fixed index reads below inside the string.
    if (line.length() < 10)
        return 0;

    // UTF-32 holds one element per code point, so the indexes are character positions, not byte
    // offsets.
    const auto c = line.toUTF32();
    const bool isTag = c[0] == '[' && c[3] == ':' && c[6] == '.' && c[9] == ']'
                    && isAsciiDigit (c[1]) && isAsciiDigit (c[2]) && isAsciiDigit (c[4])
                    && isAsciiDigit (c[5]) && isAsciiDigit (c[7]) && isAsciiDigit (c[8]);
    return isTag ? 10 : 0;
}

EditModeDialogs EditModeDialogs::system()
{
    EditModeDialogs d;
    d.showMessageBox = [] (const juce::MessageBoxOptions& options, std::function<void (int)> onResult)
    {
        // An empty callback is never called.
        juce::AlertWindow::showAsync (options, std::move (onResult));
    };
    d.launchChooser = [] (std::shared_ptr<juce::FileChooser> chooser, int flags,
                          std::function<void (const juce::File&)> onChosen)
    {
        // The callback's copy of the pointer keeps the chooser alive until it has finished.
        chooser->launchAsync (flags, [chooser, onChosen] (const juce::FileChooser& fc)
                                     { onChosen (fc.getResult()); });
    };
    return d;
}
} // namespace cantabel

namespace
{
// Pixel sizes for resized. The header area is also stored for paint.
constexpr int margin = 10;
constexpr int headerHeight = 40;
constexpr int rowHeight = 28;
constexpr int rowGap = 8;
constexpr int labelHeight = 20;
} // namespace

// shownRestoreCount starts at the current count, so the first tick does not reload the text that
// the constructor has just shown.
EditModeComponent::EditModeComponent (CantabelAudioProcessor& processor, std::unique_ptr<RemoteServer>* remoteServerSlot)
    : audioProcessor (processor), serverSlot (remoteServerSlot), shownRestoreCount (processor.restoreCount.load())
{
    lyricsLabel.setColour (juce::Label::textColourId, cantabel::palette::text);
    addAndMakeVisible (lyricsLabel);

    lyricEditor.setMultiLine (true, false);
    lyricEditor.setReturnKeyStartsNewLine (true);
    lyricEditor.addListener (this);
    lyricEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff000000));
    lyricEditor.setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    addAndMakeVisible (lyricEditor);

    fontSettingsButton.onClick = [this] { openFontSettings(); };
    remoteSettingsButton.onClick = [this] { openRemoteSettings(); };
    insertTimeButton.onClick = [this] { insertTimeTag(); };
    editTextToggle.onClick = [this] { updateEditability(); };
    loadLrcButton.onClick = [this] { confirmLoad(); };
    saveLrcButton.onClick = [this] { launchSaveChooser(); };

    // holdEditModeToggle has no onClick; only its state is read, through isHoldEditModeOn.
    for (auto* b : { static_cast<juce::Button*> (&fontSettingsButton), static_cast<juce::Button*> (&remoteSettingsButton),
                     static_cast<juce::Button*> (&insertTimeButton), static_cast<juce::Button*> (&holdEditModeToggle),
                     static_cast<juce::Button*> (&editTextToggle), static_cast<juce::Button*> (&loadLrcButton),
                     static_cast<juce::Button*> (&saveLrcButton) })
        addAndMakeVisible (b);

    // The text is shown silently so that opening the panel does not send the same text back to the
    // processor. updateEditability then applies the Edit Text toggle's starting state.
    setTextSilently (audioProcessor.rawLyricText);
    applyFont();
    updateEditability();
}

EditModeComponent::~EditModeComponent()
{
    lyricEditor.removeListener (this);
}

void EditModeComponent::setTextSilently (const juce::String& text)
{
    // While the flag is up, textEditorTextChanged passes nothing to the processor.
    suppressTextChange = true;
    lyricEditor.setText (text, false);
    suppressTextChange = false;
}

void EditModeComponent::visibilityChanged()
{
    // A panel shown again gets the editor bounds that resized skipped while it was hidden.
    if (isVisible())
        resized();
}

void EditModeComponent::resized()
{
    // From the top down: header, margin, settings row, margin, editing row, gap, label, and the
    // editor takes the rest.
    auto area = getLocalBounds().reduced (margin);
    headerArea = area.removeFromTop (headerHeight);

    // Rows never wrap: removeFromLeft clips each width and gap to what is left.
    const auto layoutRow = [] (juce::Rectangle<int> row, std::initializer_list<std::pair<juce::Component*, int>> items)
    {
        // The gap goes only between items, not before the first.
        bool first = true;
        for (const auto& [component, width] : items)
        {
            if (! first)
                row.removeFromLeft (rowGap);
            first = false;
            component->setBounds (row.removeFromLeft (width));
        }
    };

    area.removeFromTop (margin);
    layoutRow (area.removeFromTop (rowHeight),
               { { &fontSettingsButton, cantabel::textButtonWidth (fontSettingsButton.getButtonText()) },
                 { &remoteSettingsButton, cantabel::textButtonWidth (remoteSettingsButton.getButtonText()) } });
    area.removeFromTop (margin);
    layoutRow (area.removeFromTop (rowHeight),
               { { &insertTimeButton, cantabel::textButtonWidth (insertTimeButton.getButtonText()) },
                 { &editTextToggle, cantabel::toggleButtonWidth (editTextToggle.getButtonText()) },
                 { &holdEditModeToggle, cantabel::toggleButtonWidth (holdEditModeToggle.getButtonText()) },
                 { &loadLrcButton, cantabel::textButtonWidth (loadLrcButton.getButtonText()) },
                 { &saveLrcButton, cantabel::textButtonWidth (saveLrcButton.getButtonText()) } });
    area.removeFromTop (rowGap);
    lyricsLabel.setBounds (area.removeFromTop (labelHeight));

    // A hidden panel keeps the old bounds; visibilityChanged catches up.
    if (isVisible())
        lyricEditor.setBounds (area);
}

void EditModeComponent::paint (juce::Graphics& g)
{
    using namespace cantabel;

    g.fillAll (palette::background);

    const auto header = headerArea.toFloat();
    // The header is drawn as a vertical gradient from a lighter to a darker strip colour. A 6-wide
    // accent bar follows at the left and a 2 px accent line along the bottom.
    g.setGradientFill (juce::ColourGradient::vertical (palette::strip.brighter (0.08f), header.getY(),
                                                       palette::strip.darker (0.25f), header.getBottom()));
    g.fillRoundedRectangle (header, 6.0f);

    g.setColour (palette::accent);
    g.fillRoundedRectangle (header.withWidth (6.0f), 3.0f);

    g.setColour (palette::accent.withAlpha (0.4f));
    g.fillRect (headerArea.getX(), headerArea.getBottom() - 2, headerArea.getWidth(), 2);

    // One attributed string mixes sizes and styles on a single line. It starts 20 px in to clear
    // the accent bar, and its width is clamped at 0 for very narrow headers.
    const auto sans = juce::Font::getDefaultSansSerifFontName();
    juce::AttributedString title;
    title.setJustification (juce::Justification::centredLeft);
    title.setWordWrap (juce::AttributedString::byWord);
    title.setReadingDirection (juce::AttributedString::natural);
    title.setLineSpacing (0.0f);
    title.append ("Cantabel", juce::Font (sans, 18.0f, juce::Font::bold), palette::accent);
    title.append ("  -  ", juce::Font (sans, 18.0f, juce::Font::plain), palette::outline);
    title.append ("Ver " CANTABEL_VERSION, juce::Font (sans, 12.0f, juce::Font::plain), palette::text);
    title.append ("  -  ", juce::Font (sans, 12.0f, juce::Font::plain), palette::outline);
    title.append ("By Farrowdeck Plugins", juce::Font (sans, 12.0f, juce::Font::italic), palette::text);
    title.draw (g, juce::Rectangle<int> (headerArea.getX() + 20, headerArea.getY(),
                                         juce::jmax (0, headerArea.getWidth() - 20), headerArea.getHeight())
                       .toFloat());
}

void EditModeComponent::textEditorTextChanged (juce::TextEditor& editor)
{
    // Only changes from the lyric editor are passed on, and the whole text is sent each time.
    if (! suppressTextChange && &editor == &lyricEditor)
        audioProcessor.setLyricText (lyricEditor.getText());
}

void EditModeComponent::updateEditability()
{
    const bool on = editTextToggle.getToggleState();
    lyricEditor.setReadOnly (! on);
    lyricEditor.setWantsKeyboardFocus (on);
    lyricEditor.setCaretVisible (on);
    insertTimeButton.setEnabled (on);

    // Focus is given away only when the editor or one of its children holds it, so turning editing
    // off leaves focus elsewhere untouched.
    if (on)
        lyricEditor.grabKeyboardFocus();
    else if (lyricEditor.hasKeyboardFocus (true))
        lyricEditor.giveAwayKeyboardFocus();
}

void EditModeComponent::applyFont()
{
    // setFont alone affects only text added afterwards, so applyFontToAllText restyles the text
    // already there.
    const juce::Font font (audioProcessor.fontFamily, audioProcessor.editFontSize, juce::Font::plain);
    lyricEditor.setFont (font);
    lyricEditor.applyFontToAllText (font);
    repaint();
}

void EditModeComponent::refreshFromProcessor()
{
    // The text is set first, then the font, so the new text takes the current font.
    setTextSilently (audioProcessor.rawLyricText);
    applyFont();
}

void EditModeComponent::followRestoredState()
{
    // Only a restore: the panel's own edits, stamps and loads are already on screen.
    const auto restores = audioProcessor.restoreCount.load();
    // Because this compares counters, any number of restores between ticks causes one refresh.
    if (restores == shownRestoreCount)
        return;

    shownRestoreCount = restores;
    // setText keeps the caret's index, clipped to the new length.
    refreshFromProcessor();
}

void EditModeComponent::insertTimeTag()
{
    // The button is disabled while editing is off, but the method refuses too when it is called
    // directly.
    if (! editTextToggle.getToggleState())
        return;

    // A negative position inserts nothing.
    const double t = audioProcessor.positionSeconds.load();
    if (t < 0.0)
        return;

    // Rounded to hundredths, then split: 83.456 s gives cs 8346 and the tag [01:23.46].
    const int cs = juce::roundToInt (t * 100.0);
    const auto tag = juce::String::formatted ("[%02d:%02d.%02d]", cs / 6000, (cs / 100) % 60, cs % 100);

    const auto text = lyricEditor.getText();
    const auto chars = text.toUTF32();
    const int length = (int) chars.length();
    // Clamped so that a caret index beyond the text's length cannot read outside chars.
    const int caret = juce::jlimit (0, length, lyricEditor.getCaretPosition());

    // Scans back to the previous line feed and forward to the next. The caret's line is taken
    // without its line feed, and a CR before that LF stays in the line.
    int lineStart = caret;
    while (lineStart > 0 && chars[lineStart - 1] != '\n')
        --lineStart;

    int lineEnd = caret;
    while (lineEnd < length && chars[lineEnd] != '\n')
        ++lineEnd;

    // A leading tag already on the line is replaced, not stacked.
    const auto line = text.substring (lineStart, lineEnd);
    const auto rest = line.substring (cantabel::leadingTimeTagLength (line));
    auto newLine = tag + rest;
    // On the last line a line feed is added so that the caret can move to a new line. Elsewhere
    // the existing line feed follows.
    if (lineEnd == length)
        newLine << "\n";

    const auto newText = text.substring (0, lineStart) + newLine + text.substring (lineEnd);
    lyricEditor.setText (newText, false);
    // setText ran with notification off, so the processor is told here, with the editor's own copy
    // of the text.
    audioProcessor.setLyricText (lyricEditor.getText());

    // The editor holds each CR LF pair of a text it is given as one line feed, so a CR typed
    // before an LF stops counting as a character of its own here.
    const auto upToNextLine = newText.substring (0, lineStart + tag.length() + rest.length() + 1);
    // Example: lineStart 0, a 10-character tag and a 5-character rest give 16, the first character
    // of the next line.
    lyricEditor.setCaretPosition (upToNextLine.replace ("\r\n", "\n").length());
    lyricEditor.grabKeyboardFocus();
}

void EditModeComponent::openSettingsWindow (SettingsWindowPtr& window, const juce::String& title,
                                            const ContentFactory& makeContent)
{
    // A visible window is only raised. A hidden or absent one is destroyed and rebuilt, so it
    // comes back with newly made content.
    if (window != nullptr && window->isVisible())
    {
        window->toFront (true);
        return;
    }

    window.reset();
    window = std::make_unique<cantabel::internal::FloatingSettingsWindow> (title, makeContent().release());
    // The window takes this panel's look and feel and opens centred over the panel.
    window->setLookAndFeel (&getLookAndFeel());
    window->centreAroundComponent (this, window->getWidth(), window->getHeight());
    window->setVisible (true);
}

void EditModeComponent::openFontSettings()
{
    openSettingsWindow (fontSettingsWindow, "Font Settings", [this]
    {
        // The window can outlive the panel; the callback then does nothing.
        return std::make_unique<cantabel::internal::FontSettingsContent> (
            audioProcessor, [panel = SafePointer<EditModeComponent> (this)]
            {
                if (panel != nullptr)
                    panel->applyFont();
            });
    });
}

void EditModeComponent::openRemoteSettings()
{
    openSettingsWindow (remoteSettingsWindow, "Remote Display Settings", [this]
    {
        // The content gets the slot pointer itself, so it sees whatever server the slot holds when
        // it looks.
        return std::make_unique<cantabel::internal::RemoteSettingsContent> (audioProcessor, serverSlot);
    });
}
