// The editor's 33 ms tick: with a running server and three open streams while the host plays,
// and with nothing to do.

#include "EditorTestSupport.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

using namespace editortest;

namespace
{
constexpr const char* song = "[00:01.00]Lanterns along the quay\n[00:04.50]the tide keeps its own time\n"
                             "[00:08.00]we sing until the boats come home\n[00:12.00]and the gulls go quiet\n";

/** Reads and drops what the streams receive, as browsers would. */
struct Drain
{
    explicit Drain (std::vector<std::unique_ptr<StreamClient>>& s) : streams (s), thread ([this] { run(); }) {}
    ~Drain()
    {
        stop = true;
        thread.join();
    }

    void run()
    {
        char buffer[16384];
        while (! stop)
        {
            for (auto& s : streams)
            {
                pollfd p { s->fd, POLLIN, 0 };
                if (::poll (&p, 1, 5) > 0)
                    ::recv (s->fd, buffer, sizeof (buffer), 0);
            }
        }
    }

    std::vector<std::unique_ptr<StreamClient>>& streams;
    std::atomic<bool> stop { false };
    std::thread thread;
};

void tickWithServerAndThreeStreams (benchmark::State& state)
{
    WindowFixture f (false);
    f.processor.setLyricText (song);
    f.processor.remoteServerEnabled = true;
    f.processor.remoteServerPort = freePort();
    f.open();
    f.playHead.playing = true;
    f.playHead.seconds = 1.0;

    std::vector<std::unique_ptr<StreamClient>> streams;
    for (int i = 0; i < 3; ++i)
    {
        streams.push_back (std::make_unique<StreamClient> (f.processor.remoteServerPort));
        streams.back()->readUntil ("\r\n\r\n");
    }
    Drain drain (streams);
    f.tick (10); // past the first song and the switch to Display Mode

    for (auto _ : state)
        f.tick();

    state.counters["streams"] = (double) f.probe->slot()->countActiveStreams();
}

void tickWithNothingToDo (benchmark::State& state)
{
    WindowFixture f;
    f.hostProcessing = false; // a stopped host sends no blocks
    f.tick (10);

    for (auto _ : state)
        f.tick();
}
} // namespace

BENCHMARK (tickWithServerAndThreeStreams)->Unit (benchmark::kMicrosecond);
BENCHMARK (tickWithNothingToDo)->Unit (benchmark::kMicrosecond);
