#pragma once

#include "CantabelAudioProcessor.h"
#include "CantabelLookAndFeel.h"
#include "EditModeComponent.h"
#include "EditModeProbe.h"
#include "MessageLoop.h"
#include "TempFiles.h"
#include "RemoteServer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace edittest
{
using cantabel::test::runLoopFor;
using cantabel::test::runLoopUntil;

/** What the panel showed and launched, in order; the callbacks are kept for the test to call. */
struct DialogLog
{
    struct Box
    {
        juce::MessageBoxOptions options;
        std::function<void (int)> onResult;
    };
    struct Chooser
    {
        std::shared_ptr<juce::FileChooser> chooser;
        int flags;
        std::function<void (const juce::File&)> onChosen;
    };

    std::vector<Box> boxes;
    std::vector<Chooser> choosers;

    cantabel::EditModeDialogs dialogs()
    {
        cantabel::EditModeDialogs d;
        d.showMessageBox = [this] (const juce::MessageBoxOptions& o, std::function<void (int)> f)
        { boxes.push_back ({ o, std::move (f) }); };
        d.launchChooser = [this] (std::shared_ptr<juce::FileChooser> c, int flags, std::function<void (const juce::File&)> f)
        { choosers.push_back ({ std::move (c), flags, std::move (f) }); };
        return d;
    }
};

/** A panel over its own processor, with its dialogs recorded. */
struct PanelFixture
{
    explicit PanelFixture (const juce::String& text = {}, int width = 600, int height = 500)
    {
        processor.rawLyricText = text;
        panel = std::make_unique<EditModeComponent> (processor, &serverSlot);
        panel->dialogs = log.dialogs();
        panel->setLookAndFeel (&lookAndFeel);
        panel->setVisible (true);
        panel->setSize (width, height);
        probe = std::make_unique<EditModeProbe> (*panel);
    }

    ~PanelFixture()
    {
        if (panel != nullptr)
            panel->setLookAndFeel (nullptr);
    }

    /** Deletes the panel, as closing the plug-in window does. */
    void closePanel()
    {
        probe.reset();
        panel->setLookAndFeel (nullptr);
        panel.reset();
    }

    /** setLyricText counts two state changes. */
    int lyricTextCalls() const { return (processor.stateRevision.load() - revisionAtStart) / 2; }

    CantabelAudioProcessor processor;
    std::unique_ptr<RemoteServer> serverSlot; // outlives the panel, as the editor's does
    CantabelLookAndFeel lookAndFeel;
    DialogLog log;
    std::unique_ptr<EditModeComponent> panel;
    std::unique_ptr<EditModeProbe> probe;
    int revisionAtStart = processor.stateRevision.load();
};
} // namespace edittest
