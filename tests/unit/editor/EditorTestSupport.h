#pragma once

// Shared pieces of the window tests: a clock the test drives, a host playhead fed through
// processBlock, a probe into the editor and a raw event-stream client on loopback.

#include "CantabelAudioProcessor.h"
#include "CantabelAudioProcessorEditor.h"
#include "Clock.h"
#include "MessageLoop.h"
#include "RemoteServer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>


/** Reads the editor's private state; the tests drive it only through its own operations. */
struct EditorProbe
{
    CantabelAudioProcessorEditor& editor;

    bool displayModeActive() const { return editor.displayModeActive; }
    int songSequence() const { return editor.songSequence; }
    int lastSeenRevision() const { return editor.lastSeenRevision; }
    std::unique_ptr<RemoteServer>& slot() { return editor.remoteServer; }
    EditModeComponent& editPanel() { return editor.editModePanel; }
    DisplayModeComponent& displayPanel() { return editor.displayModePanel; }
};

/** The server's counters, read under its lock. */
struct RemoteServerTestAccess
{
    static juce::uint32 positionCount (RemoteServer& s)
    {
        std::lock_guard<std::mutex> lock (s.mutex);
        return s.posRevision;
    }
    static juce::uint32 songCount (RemoteServer& s)
    {
        std::lock_guard<std::mutex> lock (s.mutex);
        return s.songRevision;
    }
};

namespace editortest
{
/** Both millisecond counters, moved only by the test. */
struct ScopedTestClock
{
    ScopedTestClock() { cantabel::Clock::setOverrides (&ms, &hiRes); }
    ~ScopedTestClock() { cantabel::Clock::setOverrides (nullptr, nullptr); }

    static void advance (double milliseconds) { nowMs += milliseconds; }

    static inline double nowMs = 1000000.0;

private:
    static juce::uint32 ms() noexcept { return (juce::uint32) nowMs; }
    static double hiRes() noexcept { return nowMs; }
};

/** A host transport the test sets; getPosition reports it as a host would. */
struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        if (seconds >= 0.0)
            info.setTimeInSeconds (seconds);
        return info;
    }

    bool playing = false;
    double seconds = -1.0;
};

/** A processor with a host transport and an open window; each tick moves time 33 ms, lets the
    host deliver a block (unless it stopped processing) and runs the editor's tick. */
struct WindowFixture
{
    explicit WindowFixture (bool openNow = true)
    {
        processor.setPlayHead (&playHead);
        if (openNow)
            open();
    }

    ~WindowFixture()
    {
        close();
        processor.setPlayHead (nullptr);
    }

    void open()
    {
        // Off the screen, its timer does not run: the test runs the ticks itself.
        editor = std::make_unique<CantabelAudioProcessorEditor> (processor);
        probe = std::make_unique<EditorProbe> (EditorProbe { *editor });
    }

    void close()
    {
        probe.reset();
        editor.reset();
    }

    void block()
    {
        juce::AudioBuffer<float> buffer (2, 32);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    void tick (int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            ScopedTestClock::advance (33.0);
            if (hostProcessing)
                block();
            if (playHead.playing && playHead.seconds >= 0.0 && advanceTransport)
                playHead.seconds += 0.033;
            editor->timerCallback();
        }
    }

    /** Ticks until the mode changes, at most limit ticks; returns the count, or -1. */
    int ticksUntilSwitch (int limit = 40)
    {
        const bool before = probe->displayModeActive();
        for (int i = 1; i <= limit; ++i)
        {
            tick();
            if (probe->displayModeActive() != before)
                return i;
        }
        return -1;
    }

    ScopedTestClock clock;
    CantabelAudioProcessor processor;
    TestPlayHead playHead;
    bool hostProcessing = true;
    bool advanceTransport = true;
    std::unique_ptr<CantabelAudioProcessorEditor> editor;
    std::unique_ptr<EditorProbe> probe;
};

/** Counts the host notifications that markStateChanged sends. */
struct HostNotifications : juce::AudioProcessorListener
{
    explicit HostNotifications (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostNotifications() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++count; }

    juce::AudioProcessor& processor;
    int count = 0;
};

/** The first child (at any depth) of that type with that component name. */
template <typename ComponentType>
ComponentType* findChild (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* c = dynamic_cast<ComponentType*> (child); c != nullptr && c->getName() == name)
            return c;
        if (auto* c = findChild<ComponentType> (*child, name))
            return c;
    }
    return nullptr;
}

/** The first component of that type and name in any window on the desktop. */
template <typename ComponentType>
ComponentType* findOnDesktop (const juce::String& name = {})
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = findChild<ComponentType> (*desktop.getComponent (i), name))
            return c;
    return nullptr;
}

/** A click as the framework's button makes it: the state flips and onClick runs. */
inline void click (juce::ToggleButton& toggle)
{
    toggle.setToggleState (! toggle.getToggleState(), juce::sendNotificationSync);
}

using cantabel::test::runLoopUntil;

/** A port that was free a moment ago. */
inline int freePort()
{
    const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    ::bind (fd, reinterpret_cast<sockaddr*> (&a), sizeof (a));
    socklen_t length = sizeof (a);
    ::getsockname (fd, reinterpret_cast<sockaddr*> (&a), &length);
    ::close (fd);
    return ntohs (a.sin_port);
}

/** A listening socket on every address: another program holding the port. */
struct PortHolder
{
    PortHolder() : port (freePort())
    {
        fd = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons ((uint16_t) port);
        ::bind (fd, reinterpret_cast<sockaddr*> (&a), sizeof (a));
        ::listen (fd, 4);
    }
    ~PortHolder() { ::close (fd); }

    int port;
    int fd = -1;
};

/** An event stream read from the server's "/events" over loopback. Reads are bounded. */
struct StreamClient
{
    explicit StreamClient (int port)
    {
        fd = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons ((uint16_t) port);
        inet_pton (AF_INET, "127.0.0.1", &a.sin_addr);
        connected = ::connect (fd, reinterpret_cast<sockaddr*> (&a), sizeof (a)) == 0;
        const std::string request = "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        connected = connected && ::send (fd, request.data(), request.size(), MSG_NOSIGNAL) == (ssize_t) request.size();
    }
    ~StreamClient() { ::close (fd); }

    /** Reads until the text holds the needle (after position from), the stream ends or 5 s pass. */
    bool readUntil (const std::string& needle, size_t from = 0)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + 5000.0;
        while (received.find (needle, from) == std::string::npos)
        {
            const int left = (int) (end - juce::Time::getMillisecondCounterHiRes());
            pollfd p { fd, POLLIN, 0 };
            if (left <= 0 || ::poll (&p, 1, left) <= 0)
                return false;
            char buffer[16384];
            const auto n = ::recv (fd, buffer, sizeof (buffer), 0);
            if (n <= 0)
                return false;
            received.append (buffer, (size_t) n);
        }
        return true;
    }

    /** The "pos" event with that number has arrived. */
    bool readPosition (juce::uint32 seq) { return readUntil ("\"seq\":" + std::to_string (seq) + ","); }

    int count (const std::string& needle, size_t from = 0) const
    {
        int n = 0;
        for (auto at = received.find (needle, from); at != std::string::npos; at = received.find (needle, at + 1))
            ++n;
        return n;
    }

    int fd = -1;
    bool connected = false;
    std::string received;
};
} // namespace editortest
