// The stand-in DAW: loads the built Cantabel.vst3, restores a project state that holds a song,
// plays it on a simulated transport and shows the plug-in window when there is a display.

#include "HostKit.h"
#include "SimulatedTransport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace cantabel::host
{
namespace
{

// One block is 512 / 48000 ≈ 10.67 ms. The plug-in instance and the transport get the same pair,
// so they agree on block length.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Printed for --help, after an argument error and at every start.
const char* const usage =
    "usage: preview-host [--song FILE] [--play] [--seek SECONDS] [--loop A B] [--seconds N]\n"
    "                    [--remote PORT] [--module FOLDER]\n"
    "  --song FILE     the lyrics to load (default: the example song)\n"
    "  --play          start playing at once\n"
    "  --seek SECONDS  start at this time\n"
    "  --loop A B      play from A to B seconds over and over\n"
    "  --seconds N     quit after N seconds\n"
    "  --remote PORT   switch the Remote Display on at this port\n"
    "  --module FOLDER the Cantabel.vst3 to load (default: the one the build made)\n"
    "keys: space play/stop, a number and Return to seek, q to quit\n";

// Any flag left out keeps its default here: not playing, at 0 s. An empty optional means no loop,
// no time limit and no remote port.
struct Options
{
    juce::File song { CANTABEL_EXAMPLE_SONG };
    bool play = false;
    double seek = 0.0;
    std::optional<SimulatedTransport::Loop> loop;
    std::optional<double> seconds;
    std::optional<int> remotePort;
    juce::File module = builtModule();
};

// Takes only digits with at most one dot, so "12.5" passes but "-3" and "1.2.3" do not. A negative
// time therefore fails as a missing number.
bool isNumber (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789.") && text.indexOfChar ('.') == text.lastIndexOfChar ('.');
}

/** Fills options from the arguments; false with a reason in error. */
bool parseOptions (const juce::StringArray& args, Options& options, juce::String& error)
{
    // Stores the reason and returns false, so each branch can simply return its result.
    const auto refuse = [&error] (const juce::String& reason)
    {
        error = reason;
        return false;
    };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto arg = args[i];
        // Takes the count numbers that follow the option; false unless all are there.
        juce::Array<double> values;
        // Each number taken moves i past it, so the outer loop carries on after the last one. A
        // non-number stops the taking: "--loop 5 x" takes 5 and fails with "--loop needs 2
        // numbers".
        const auto takeNumbers = [&] (int count)
        {
            for (; values.size() < count && i + 1 < args.size() && isNumber (args[i + 1]); ++i)
                values.add (args[i + 1].getDoubleValue());

            // The || short-circuits, so an error is stored only when fewer than count numbers were
            // found.
            return values.size() == count || refuse (arg + " needs " + juce::String (count)
                                                     + (count == 1 ? " number" : " numbers"));
        };

        // Takes the path that follows the option, from the working folder.
        const auto takePath = [&] (juce::File& path, const char* kind)
        {
            if (i + 1 >= args.size())
                return refuse (arg + " needs a " + kind);

            // A relative path is resolved from the working folder, and an absolute one is used as
            // given. The ++i consumes the path, so it is not read again as an option.
            path = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
            return true;
        };

        if (arg == "--play")
        {
            options.play = true;
        }
        else if (arg == "--song")
        {
            if (! takePath (options.song, "file"))
                return false;
        }
        else if (arg == "--module")
        {
            if (! takePath (options.module, "folder"))
                return false;
        }
        else if (arg == "--seek")
        {
            if (! takeNumbers (1))
                return false;

            options.seek = values[0];
        }
        else if (arg == "--seconds")
        {
            if (! takeNumbers (1))
                return false;

            options.seconds = values[0];
        }
        else if (arg == "--loop")
        {
            if (! takeNumbers (2))
                return false;

            // The end must lie after the start, so the loop length used by the transport's wrap is
            // positive.
            if (values[1] <= values[0])
                return refuse ("--loop needs A before B");

            options.loop = SimulatedTransport::Loop { values[0], values[1] };
        }
        else if (arg == "--remote")
        {
            if (! takeNumbers (1))
                return false;

            // Rejects 0, values above 65535 and fractions such as 80.5 before the cast to int.
            if (values[0] < 1 || values[0] > 65535 || values[0] != std::floor (values[0]))
                return refuse ("--remote needs a port from 1 to 65535");

            options.remotePort = (int) values[0];
        }
        else
        {
            // Any other word, including a bare file name, stops parsing with an error.
            return refuse ("unknown argument " + arg);
        }
    }

    return true;
}

/** Reads keys from standard input; a terminal delivers them without waiting for Return. */
class KeyReader : public juce::Thread
{
public:
    explicit KeyReader (SimulatedTransport& t) : juce::Thread ("keys"), transport (t)
    {
        // Only a terminal whose attributes could be read is changed. Clearing ICANON with VMIN 1
        // and VTIME 0 makes each read return after a single key, and echo stays as it was.
        if (isatty (STDIN_FILENO) && tcgetattr (STDIN_FILENO, &savedTerminal) == 0)
        {
            auto keyAtATime = savedTerminal;
            keyAtATime.c_lflag &= (tcflag_t) ~ICANON;
            keyAtATime.c_cc[VMIN] = 1;
            keyAtATime.c_cc[VTIME] = 0;
            terminalChanged = tcsetattr (STDIN_FILENO, TCSANOW, &keyAtATime) == 0;
        }
    }

    ~KeyReader() override
    {
        // The loop checks for exit at least every 100 ms, so it stops well within this wait. The
        // terminal is restored only after the thread can no longer read.
        stopThread (1000);

        if (terminalChanged)
            tcsetattr (STDIN_FILENO, TCSANOW, &savedTerminal);
    }

    void run() override
    {
        juce::String number;

        while (! threadShouldExit())
        {
            pollfd input { STDIN_FILENO, POLLIN, 0 };

            // The 100 ms timeout lets the loop notice threadShouldExit even when no key arrives.
            if (poll (&input, 1, 100) <= 0)
                continue;

            char key = 0;

            if (read (STDIN_FILENO, &key, 1) != 1)
                return; // end of input: the transport goes on

            if (key == ' ')
                transport.togglePlaying();
            else if (key == 'q')
                juce::MessageManager::callAsync ([] { juce::JUCEApplicationBase::quit(); });
            else if (juce::CharacterFunctions::isDigit (key) || key == '.')
                number << key;
            else if (key == '\n' && isNumber (number))
                transport.seek (number.getDoubleValue());

            if (key == '\n')
                number.clear();
        }
    }

private:
    SimulatedTransport& transport;
    termios savedTerminal {};
    bool terminalChanged = false;
};

class PluginWindow : public juce::DocumentWindow
{
public:
    explicit PluginWindow (juce::AudioProcessorEditor* editor)
        : juce::DocumentWindow ("Cantabel - preview host", juce::Colours::black, juce::DocumentWindow::allButtons, false)
    {
        // On the desktop only once it has the editor's size: a native window made first at
        // another size can hand a late resize of that size to the editor.
        setUsingNativeTitleBar (true);
        // With true, the window takes ownership of the editor and sizes itself to it, so the
        // centring below keeps that size.
        setContentOwned (editor, true);
        setResizable (editor->isResizable(), false);
        centreWithSize (getWidth(), getHeight());
        addToDesktop();
        setVisible (true);
    }

    void closeButtonPressed() override
    {
        // Closing the window ends the whole host, not only the view.
        juce::JUCEApplicationBase::quit();
    }
};

class TransportPrinter : public juce::Timer
{
public:
    explicit TransportPrinter (const SimulatedTransport& t) : transport (t) {}

    // Called once straight away and then every second, it reads time and play state through the
    // transport's lock.
    void timerCallback() override
    {
        std::printf ("transport %9.2f s  %s\n", transport.getTime(), transport.isPlaying() ? "playing" : "stopped");
        std::fflush (stdout);
    }

private:
    const SimulatedTransport& transport;
};

class PreviewHostApplication : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override     { return "preview-host"; }
    const juce::String getApplicationVersion() override  { return "1.0"; }
    bool moreThanOneInstanceAllowed() override           { return true; }
    void anotherInstanceStarted (const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}
    void systemRequestedQuit() override                  { quit(); }

    void unhandledException (const std::exception*, const juce::String&, int) override {}

    void initialise (const juce::String&) override
    {
        Options options;
        juce::String error;

        const auto args = getCommandLineParameterArray();

        // Checked before parsing, because parseOptions would reject "--help" as an unknown
        // argument.
        if (args.contains ("--help"))
        {
            std::printf ("%s", usage);
            return quit();
        }

        if (! parseOptions (args, options, error))
            return fail (error + "\n" + usage);

        if (! options.song.existsAsFile())
            return fail ("cannot read the song " + options.song.getFullPathName());

        plugin = host::createInstance (sampleRate, blockSize, error, options.module);

        if (plugin == nullptr)
            return fail ("cannot load the plug-in: " + error);

        // A project that holds the song, as a DAW hands it back when it opens one.
        const auto state = wrapComponentState (makeCantabelState (options.song.loadFileAsString(), options.remotePort));
        // The state is restored before the transport prepares the plug-in and before any block
        // renders, so the first block already has the song.
        plugin->setStateInformation (state.getData(), (int) state.getSize());

        transport = std::make_unique<SimulatedTransport> (*plugin, sampleRate, blockSize);
        // These settings go in before the pacer thread starts, so the first rendered block already
        // uses them.
        transport->seek (options.seek);
        transport->setLoop (options.loop);
        transport->setPlaying (options.play);
        pacer = std::make_unique<RealTimePacer> (*transport);
        pacer->startThread (juce::Thread::Priority::highest);

        // A window is tried only when DISPLAY is set. createEditorIfNeeded can still return null,
        // and then the host runs without one.
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
            if (auto* editor = plugin->createEditorIfNeeded())
                window = std::make_unique<PluginWindow> (editor);

        std::printf ("Cantabel from %s in the preview host, %s\n%s", options.module.getFullPathName().toRawUTF8(),
                     window != nullptr ? "window open" : "no display: no window", usage);
        printer = std::make_unique<TransportPrinter> (*transport);
        // Prints the starting position at once rather than a second later.
        printer->timerCallback();
        printer->startTimer (1000);

        keys = std::make_unique<KeyReader> (*transport);
        keys->startThread();

        // The limit counts from the end of startup. For example, 2.5 s becomes a 2500 ms timer.
        if (options.seconds)
            juce::Timer::callAfterDelay (juce::roundToInt (*options.seconds * 1000.0), [] { quit(); });
    }

    void shutdown() override
    {
        // The window and its editor go before the plug-in, the transport before its thread's end.
        keys.reset();
        // The key reader and the printer both hold references to the transport, so they go before
        // it.
        printer.reset();
        window.reset();
        // Resetting the pacer stops the render thread, with a wait of up to 2 s, before the
        // transport it calls is destroyed. The transport's destructor releases the plug-in's
        // resources, so it must go before the plug-in.
        pacer.reset();
        transport.reset();
        plugin.reset();
    }

private:
    // Writes the message to standard error, sets exit code 1 and asks to quit. Callers return
    // right after, so initialise goes no further.
    void fail (const juce::String& message)
    {
        std::fprintf (stderr, "preview-host: %s\n", message.toRawUTF8());
        setApplicationReturnValue (1);
        quit();
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<SimulatedTransport> transport;
    std::unique_ptr<RealTimePacer> pacer;
    std::unique_ptr<PluginWindow> window;
    std::unique_ptr<TransportPrinter> printer;
    std::unique_ptr<KeyReader> keys;
};

} // namespace
} // namespace cantabel::host

START_JUCE_APPLICATION (cantabel::host::PreviewHostApplication)
