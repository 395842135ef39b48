// The plug-in window opened by a host, as a DAW opens it, with the Remote Display switched on in
// the restored project: a browser's event stream follows the host's transport, and closing the
// window takes the server down with it.

#include "LoadedPlugin.h"
#include "MessageLoop.h"
#include "SimulatedTransport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <optional>

namespace
{

using namespace cantabel::host;
using cantabel::test::runLoopFor;
using cantabel::test::runLoopUntil;

/** A port nothing listens on now: the system's pick for a socket bound to port 0. */
int freePort()
{
    const int handle = socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);
    int port = 0;

    if (bind (handle, (sockaddr*) &address, sizeof (address)) == 0
        && getsockname (handle, (sockaddr*) &address, &length) == 0)
        port = ntohs (address.sin_port);

    close (handle);
    return port;
}

struct Event
{
    juce::String name, data;
};

/** A browser's "/events" stream read over a raw loopback socket. */
class EventStream
{
public:
    bool open (int port)
    {
        if (! socket.connect ("127.0.0.1", port, 2000))
            return false;

        const juce::String request ("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        return socket.write (request.toRawUTF8(), (int) request.getNumBytesAsUTF8()) > 0;
    }

    /** Runs the message loop until an event matches; bounded by a count of short rounds. */
    std::optional<Event> waitFor (const std::function<bool (const Event&)>& matches, int rounds = 400)
    {
        for (int i = 0; i < rounds; ++i)
        {
            if (eachRound)
                eachRound();

            runLoopFor (10);
            readWhatArrived();

            while (! events.empty())
            {
                const auto event = events.front();
                events.erase (events.begin());

                if (matches (event))
                    return event;
            }
        }

        return std::nullopt;
    }

    /** True once the server has closed the stream; bounded like waitFor. */
    bool waitForEnd (int rounds = 400)
    {
        for (int i = 0; i < rounds && ! ended; ++i)
        {
            runLoopFor (10);
            readWhatArrived();
        }

        return ended;
    }

private:
    void readWhatArrived()
    {
        char bytes[4096];

        while (! ended && socket.waitUntilReady (true, 0) == 1)
        {
            const auto count = socket.read (bytes, sizeof (bytes), false);

            if (count <= 0)
                ended = true;
            else
                received += juce::String::fromUTF8 (bytes, count);
        }

        // The head first, then events that each end in a blank line.
        if (! headSeen && received.contains ("\r\n\r\n"))
        {
            headSeen = true;
            received = received.fromFirstOccurrenceOf ("\r\n\r\n", false, false);
        }

        for (int end; headSeen && (end = received.indexOf ("\n\n")) >= 0;)
        {
            Event event;

            for (const auto& line : juce::StringArray::fromLines (received.substring (0, end)))
            {
                if (line.startsWith ("event: "))
                    event.name = line.substring (7);
                else if (line.startsWith ("data: "))
                    event.data = line.substring (6);
            }

            events.push_back (event);
            received = received.substring (end + 2);
        }
    }

public:
    /** Called before each round of waitFor, as the host's audio callback. */
    std::function<void()> eachRound;

private:
    juce::StreamingSocket socket;
    juce::String received;
    std::vector<Event> events;
    bool headSeen = false, ended = false;
};

struct Position
{
    double seconds;
    bool playing;
};

std::optional<Position> positionIn (const Event& event)
{
    if (event.name != "pos")
        return std::nullopt;

    const auto json = juce::JSON::parse (event.data);
    return Position { (double) json["t"], (int) json["p"] == 1 };
}

/** The screen's pixels in an area, as the X server has them; an empty image without them. */
juce::Image grabScreen (juce::Rectangle<int> area)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    const auto root = DefaultRootWindow (display);
    XWindowAttributes screen;
    XGetWindowAttributes (display, root, &screen);
    area = area.getIntersection ({ screen.width, screen.height });
    juce::Image image;

    if (auto* shot = area.isEmpty() ? nullptr
                                    : XGetImage (display, root, area.getX(), area.getY(), (unsigned) area.getWidth(),
                                                 (unsigned) area.getHeight(), AllPlanes, ZPixmap))
    {
        image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                pixels.setPixelColour (x, y, juce::Colour ((juce::uint32) XGetPixel (shot, x, y)).withAlpha ((juce::uint8) 255));

        XDestroyImage (shot);
    }

    XCloseDisplay (display);
    return image;
}

/** Saves a picture as a PNG into the build folder, to be looked at. */
void savePicture (const juce::String& name, const juce::Image& image)
{
    juce::File file (juce::String (CANTABEL_SCREENSHOT_DIR) + "/" + name);
    file.deleteFile();

    if (image.isValid())
    {
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

void saveScreenshot (const juce::String& name, juce::Rectangle<int> area)
{
    savePicture (name, grabScreen (area));
}

/** Whether a picture of the plug-in window, its view at that offset, holds the Edit Mode panel's
    own colours: the window background in the margin, the header's accent bar, the black text
    area. */
bool showsEditModePanel (const juce::Image& shot, juce::Point<int> view)
{
    const auto at = [&] (int x, int y) { return shot.getPixelAt (view.x + x, view.y + y); };
    return shot.isValid() && at (4, 4) == juce::Colour (0xff2b2b2b) && at (12, 30) == juce::Colour (0xff5aa9e6)
           && at (560, 450) == juce::Colour (0xff000000);
}

/** True when a window with this title is on the desktop, inside the window manager's frames. */
bool hasWindowTitled (const juce::String& title)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    const std::function<bool (Window, int)> search = [&] (Window window, int depth)
    {
        // JUCE writes the title as UTF-8 text, which XFetchName does not read.
        XTextProperty name {};
        const bool found = XGetWMName (display, window, &name) != 0 && name.value != nullptr
                           && title == juce::String::fromUTF8 ((const char*) name.value, (int) name.nitems);

        if (name.value != nullptr)
            XFree (name.value);

        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        bool inChildren = false;

        if (! found && depth < 3 && XQueryTree (display, window, &root, &parent, &children, &count) != 0)
            for (unsigned int i = 0; i < count && ! inChildren; ++i)
                inChildren = search (children[i], depth + 1);

        if (children != nullptr)
            XFree (children);

        return found || inChildren;
    };

    // Windows come and go while the tree is read; the program's error handler ignores a
    // vanished one.
    const bool found = search (DefaultRootWindow (display), 0);
    XCloseDisplay (display);
    return found;
}

/** A left click at a point of the screen, as the user's mouse makes it. */
void clickAt (juce::Point<int> point)
{
    if (auto* display = XOpenDisplay (nullptr))
    {
        XTestFakeMotionEvent (display, -1, point.x, point.y, CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XFlush (display);
        XCloseDisplay (display);
    }
}

class HostWindow : public juce::DocumentWindow
{
public:
    explicit HostWindow (juce::AudioProcessorEditor* editor)
        : juce::DocumentWindow ("Cantabel", juce::Colours::black, 0, false)
    {
        // On the desktop only once it has the editor's size: a native window made first at
        // another size can hand a late resize of that size to the editor.
        setUsingNativeTitleBar (true);
        setContentOwned (editor, true);
        setTopLeftPosition (40, 40);
        addToDesktop();
        setVisible (true);
    }
};

/** Counts a component's resizes, and those that came on a thread other than the message thread. */
struct ResizeWatch : juce::ComponentListener
{
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (! wasResized)
            return;

        ++resizes;

        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++offThread;
    }

    std::atomic<int> resizes { 0 }, offThread { 0 };
};

// A DAW makes the plug-in's view and attaches it to a window of its own later. Until then the
// plug-in runs its messages on a thread of its own; playing meanwhile, it asks the host for no
// resize, and once attached, only on the host's message thread.
TEST (PluginView, AsksForResizesOnlyOnceAttachedAndOnTheHostsThread)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "the plug-in window needs an X display";

    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto songText = juce::File (CANTABEL_EXAMPLE_SONG).loadFileAsString();
    const auto state = wrapComponentState (makeCantabelState (songText, std::nullopt));
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    SimulatedTransport transport (*plugin, 48000.0, 512);
    transport.setPlaying (true);
    RealTimePacer pacer (transport);
    pacer.startThread();

    auto* editor = plugin->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);
    ResizeWatch watch;
    editor->addComponentListener (&watch);
    const auto made = editor->getBounds();

    // Far longer than playing takes to switch the window to Display Mode. This thread does nothing
    // meanwhile, so a call that comes from the plug-in's thread meets nothing of the host's.
    juce::Thread::sleep (1000);
    EXPECT_EQ (watch.resizes.load(), 0) << "resized before the view was attached";
    EXPECT_EQ (editor->getBounds(), made);

    auto window = std::make_unique<HostWindow> (editor);
    EXPECT_TRUE (runLoopUntil ([&] { return editor->getLocalBounds() == juce::Rectangle<int> (1080, 800); }, 5000))
        << "no Display Mode, the window is " << editor->getLocalBounds().toString();
    EXPECT_GT (watch.resizes.load(), 0);
    EXPECT_EQ (watch.offThread.load(), 0) << "resized on a thread other than the host's";

    editor->removeComponentListener (&watch);
    window.reset();
}

bool isPosition (const Event& event, double seconds, bool playing)
{
    const auto position = positionIn (event);
    return position && position->playing == playing && position->seconds == seconds;
}

/** A project with the example song and the Remote Display on a free port, its transport
    stopped at 42.5 s, the plug-in window open and a browser's stream connected. */
class OpenWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "the plug-in window needs an X display";

        // A parallel test can take the probed port before the window's server starts on it;
        // the start then fails and switches the setting off, so the project opens again on
        // another port.
        for (int attempt = 0; attempt < 5 && ! HasFatalFailure() && ! remoteDisplayOn(); ++attempt)
        {
            closeProject();
            openProject();
        }

        ASSERT_TRUE (remoteDisplayOn()) << "no Remote Display started, last on port " << port;
        ASSERT_TRUE (stream.open (port)) << "no Remote Display on port " << port;
        const auto song = stream.waitFor ([] (const Event& e) { return e.name == "song"; });
        ASSERT_TRUE (song.has_value());
        EXPECT_TRUE (song->data.contains ("\"rev\": 1,")) << song->data;
        EXPECT_TRUE (song->data.contains ("Row me over")) << song->data;
        EXPECT_TRUE (waitForPosition (42.5, false).has_value()) << "the stopped host's time";
    }

    void openProject()
    {
        port = freePort();
        ASSERT_GT (port, 0);

        plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);

        const auto songText = juce::File (CANTABEL_EXAMPLE_SONG).loadFileAsString();
        const auto state = wrapComponentState (makeCantabelState (songText, port));
        plugin->setStateInformation (state.getData(), (int) state.getSize());

        transport = std::make_unique<SimulatedTransport> (*plugin, 48000.0, 512);
        transport->seek (42.5);
        pacer = std::make_unique<RealTimePacer> (*transport);
        pacer->startThread();

        // The window starts its server as it opens.
        window = std::make_unique<HostWindow> (plugin->createEditorIfNeeded());
    }

    void closeProject()
    {
        window.reset();
        pacer.reset();
        transport.reset();
        plugin.reset();
    }

    /** The plug-in's own state as the host would save it now; nullptr without a plug-in. */
    std::unique_ptr<juce::XmlElement> savedState() const
    {
        if (plugin == nullptr)
            return nullptr;

        juce::MemoryBlock hostState;
        plugin->getStateInformation (hostState);
        const auto block = componentStateOf (hostState);
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    bool remoteDisplayOn() const
    {
        const auto state = savedState();
        return state != nullptr && state->getBoolAttribute ("remoteServerEnabled");
    }

    std::optional<Event> waitForPosition (double seconds, bool playing)
    {
        return stream.waitFor ([=] (const Event& e) { return isPosition (e, seconds, playing); });
    }

    int port = 0;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<SimulatedTransport> transport;
    std::unique_ptr<RealTimePacer> pacer;
    std::unique_ptr<HostWindow> window;
    EventStream stream;
};

TEST_F (OpenWindow, PositionsFollowTheHostsTransport)
{
    EXPECT_EQ (window->getContentComponent()->getLocalBounds(), juce::Rectangle<int> (600, 500)) << "Edit Mode's size";
    // Taken once the plug-in's view has drawn.
    const auto view = window->getContentComponent()->getScreenPosition() - window->getScreenPosition();
    juce::Image editMode;
    EXPECT_TRUE (runLoopUntil ([&]
    {
        editMode = grabScreen (window->getScreenBounds());
        return showsEditModePanel (editMode, view);
    }, 5000)) << "the Edit Mode panel never showed on the screen";
    savePicture ("host-editor-edit-mode.png", editMode);

    transport->setPlaying (true);
    const auto playing = stream.waitFor ([] (const Event& e)
    {
        const auto position = positionIn (e);
        return position && position->playing;
    });
    ASSERT_TRUE (playing.has_value()) << "the host started playing";
    EXPECT_GE (positionIn (*playing)->seconds, 42.5);
    EXPECT_LE (positionIn (*playing)->seconds, transport->getTime());

    // The window follows the host into Display Mode, at that mode's own size.
    auto* content = window->getContentComponent();
    EXPECT_TRUE (runLoopUntil ([content] { return content->getLocalBounds() == juce::Rectangle<int> (1080, 800); }, 5000))
        << "no Display Mode, the window is " << content->getLocalBounds().toString();
    runLoopFor (300); // the plug-in's view follows the host window's size, then draws
    saveScreenshot ("host-editor-display-mode.png", window->getScreenBounds());

    transport->setPlaying (false);
    transport->seek (61.25);
    EXPECT_TRUE (waitForPosition (61.25, false).has_value()) << "the host stopped after a seek";
}

// VST3 carries the host's time as a sample count in every block, so a position without a time,
// no position at all and a pre-roll time all reach the plug-in as 0 seconds.
TEST_F (OpenWindow, WhatVst3CarriesOfTheHostsPosition)
{
    pacer.reset();
    HostPlayHead playHead (48000.0);
    plugin->setPlayHead (&playHead);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    stream.eachRound = [&] { plugin->processBlock (buffer, midi); };

    using Report = HostPlayHead::Report;
    const struct
    {
        const char* name;
        Report report;
        double seconds;
        bool playing;
        double expectedSeconds;
    } reports[] = {
        { "playing at a time", Report::timeAndFlag, 12.5, true, 12.5 },
        { "playing without a time", Report::flagOnly, 0.0, true, 0.0 },
        { "stopped at a time", Report::timeAndFlag, 30.0, false, 30.0 },
        { "no position", Report::nothing, 0.0, false, 0.0 },
        { "stopped again", Report::timeAndFlag, 30.0, false, 30.0 },
        { "playing in the pre-roll", Report::timeAndFlag, -2.0, true, 0.0 },
    };

    for (const auto& report : reports)
    {
        playHead.set (report.report, report.seconds, report.playing);
        EXPECT_TRUE (waitForPosition (report.expectedSeconds, report.playing).has_value()) << report.name;
    }

    stream.eachRound = nullptr;
    plugin->setPlayHead (nullptr);
}

struct SettingsButton
{
    const char* name;
    juce::Point<int> point; // in the plug-in window
    const char* title;      // of the window it opens
    const char* screenshot;
};

void PrintTo (const SettingsButton& button, std::ostream* os)
{
    *os << button.name;
}

/** The clicks go to the screen: the build runs these alone (see CMakeLists.txt). */
class SettingsButtonClick : public OpenWindow, public testing::WithParamInterface<SettingsButton> {};

TEST_P (SettingsButtonClick, OpensItsWindow)
{
    const auto& button = GetParam();
    EXPECT_FALSE (hasWindowTitled (button.title));
    clickAt (window->getScreenBounds().getTopLeft() + button.point);
    EXPECT_TRUE (runLoopUntil ([&] { return hasWindowTitled (button.title); }, 5000)) << "no window " << button.title;
    runLoopFor (200); // drawn before the screenshot
    saveScreenshot (button.screenshot, window->getScreenBounds().expanded (120));

    window.reset();
    EXPECT_FALSE (hasWindowTitled (button.title)) << "outlived the plug-in window";
}

// Edit Mode's first row: "Font Settings" from x 10, then "Remote Settings" 8 px after it, at
// y 60 to 88; a point near each button's left edge hits it.
INSTANTIATE_TEST_SUITE_P (Host, SettingsButtonClick, testing::Values (
    SettingsButton { "FontSettings", { 30, 74 }, "Font Settings", "host-font-settings.png" },
    SettingsButton { "RemoteSettings", { 150, 74 }, "Remote Display Settings", "host-remote-settings.png" }),
    [] (const auto& test) { return std::string (test.param.name); });

TEST_F (OpenWindow, ClosingTheWindowStopsTheServerAndFreesItsPort)
{
    window.reset(); // the host closes the plug-in window
    EXPECT_TRUE (stream.waitForEnd()) << "the stream outlived the window";

    juce::StreamingSocket listener;
    EXPECT_TRUE (listener.createListener (port)) << "port " << port << " still taken";
}

} // namespace
