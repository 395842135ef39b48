// By hand: cantabel_remote_bench (1,000 positions, five stops of each kind, three /status
// measurements per count of quiet connections, three quiet connections of each kind); --short
// for the test run.

#include "RemoteTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

using namespace remote_test;

namespace
{
bool shortRun = false;

using Microseconds = std::chrono::duration<double, std::micro>;

std::vector<std::unique_ptr<Client>> openThreeStreams (int port)
{
    std::vector<std::unique_ptr<Client>> streams;

    for (const auto* source : { "127.0.0.2", "127.0.0.3", "127.0.0.4" })
        streams.push_back (openStream (port, source));

    return streams;
}

// Each iteration publishes one position and reads it from the three streams in turn; the later
// streams' figures include the reading of the earlier ones, a few microseconds.
void positionLatency (benchmark::State& state)
{
    const auto running = startServer();
    auto& server = *running;
    auto streams = openThreeStreams (server.port);
    std::vector<double> latencies;
    int seq = 0;

    for (auto _ : state)
    {
        const auto needle = "\"seq\":" + std::to_string (++seq) + ",";
        const auto start = std::chrono::steady_clock::now();
        server.publishPosition (seq * 0.1, true);

        for (auto& stream : streams)
        {
            if (! stream->readUntil (needle, 2000))
                return state.SkipWithError ("a stream missed a position");

            latencies.push_back (Microseconds (std::chrono::steady_clock::now() - start).count());
            stream->received.clear();
        }
    }

    std::sort (latencies.begin(), latencies.end());
    state.counters["median_us"] = latencies[latencies.size() / 2];
    state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
}

// Eight clients fetch "/" at the same time, each a fixed number of times per iteration.
void pageRequests (benchmark::State& state)
{
    const auto server = startServer();
    const int port = server->port;
    const int perClient = shortRun ? 10 : 100;
    std::atomic<int> failed { 0 };
    long total = 0;

    for (auto _ : state)
    {
        std::vector<std::thread> clients;

        for (int c = 0; c < 8; ++c)
            clients.emplace_back ([&]
            {
                for (int i = 0; i < perClient; ++i)
                    if (get (port, "/").rfind ("HTTP/1.1 200 OK\r\n", 0) != 0)
                        ++failed;
            });

        for (auto& t : clients)
            t.join();

        total += 8 * perClient;
    }

    if (failed > 0)
        state.SkipWithError ("a request failed");

    state.counters["requests_per_s"] = benchmark::Counter ((double) total, benchmark::Counter::kIsRate);
}

// The destruction of a server that holds three streams, until it returns; "streams_end_ms" is
// how long the clients wait for their streams to close.
void stopWithThreeStreams (benchmark::State& state)
{
    double endedMs = 0.0;
    bool allEnded = true;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto server = startServer();
        auto streams = openThreeStreams (server->port);
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        std::thread watcher ([&]
        {
            for (auto& stream : streams)
                allEnded = stream->readToEnd (5000) && allEnded;

            endedMs += Microseconds (std::chrono::steady_clock::now() - start).count() / 1000.0;
        });

        server.reset();

        state.PauseTiming();
        watcher.join();
        state.ResumeTiming();
    }

    if (! allEnded)
        state.SkipWithError ("a stream stayed open");

    state.counters["streams_end_ms"] = endedMs / (double) state.iterations();
}

// The destruction of a server while connections hold its workers: quiet ones that never sent a
// request, half-sent requests, and streams that stopped reading in the middle of a write.
struct Held
{
    int quiet, halfSent, stuck;
};

void stopWithHeldWorkers (benchmark::State& state, Held held)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto server = startServer();
        auto quiet = quietConnections (server->port, held.quiet);
        auto halfSent = quietConnections (server->port, held.halfSent, halfSentRequest);
        auto stuck = stuckStreams (*server, held.stuck);
        // Time for the library to hand the connections to its workers.
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        state.ResumeTiming();

        server.reset();
    }
}

// The first "/status" after that many quiet connections from twelve devices were opened.
void statusLatency (benchmark::State& state)
{
    const int quietCount = (int) state.range (0);
    std::vector<double> latencies;

    for (auto _ : state)
    {
        state.PauseTiming();
        const auto server = startServer();
        const auto quiet = quietConnections (server->port, quietCount);
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        Client client (server->port);
        client.send ("GET /status HTTP/1.1\r\n\r\n");

        // Longer than the library's own request time-out, after which quiet connections go.
        if (! client.readToEnd (40000) || client.received.rfind ("HTTP/1.1 200 OK\r\n", 0) != 0)
            return state.SkipWithError ("no answer to /status");

        latencies.push_back (Microseconds (std::chrono::steady_clock::now() - start).count() / 1000.0);
    }

    std::sort (latencies.begin(), latencies.end());
    state.counters["median_ms"] = latencies[latencies.size() / 2];
    state.counters["max_ms"] = latencies.back();
}
// How long a connection without a complete request stays open: it sends the start of a
// request, then one more byte every `range (0)` ms (never, for 0) until the server closes it.
void quietClose (benchmark::State& state)
{
    const auto every = std::chrono::milliseconds (state.range (0));
    const auto server = startServer();
    std::vector<double> open;

    for (auto _ : state)
    {
        Client client (server->port, "127.0.0.40");
        const auto start = std::chrono::steady_clock::now();
        client.send ("GET / HTTP/1.1\r\nX-Slow: ");
        auto nextByte = start + every;

        // Bounded by the library's own request time-out, which a fault would leave to act.
        while (! client.ended && std::chrono::steady_clock::now() - start < std::chrono::seconds (35))
        {
            if (every.count() > 0 && std::chrono::steady_clock::now() >= nextByte)
            {
                if (! client.send ("a"))
                    break;

                nextByte += every;
            }

            client.readFor (2);
        }

        open.push_back (Microseconds (std::chrono::steady_clock::now() - start).count() / 1000.0);
    }

    std::sort (open.begin(), open.end());
    state.counters["median_ms"] = open[open.size() / 2];
    state.counters["max_ms"] = open.back();
}
} // namespace

int main (int argc, char** argv)
{
    std::vector<char*> args;

    for (int i = 0; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--short") == 0)
            shortRun = true;
        else
            args.push_back (argv[i]);
    }

    benchmark::RegisterBenchmark ("PositionLatency/ThreeStreams", positionLatency)
        ->Iterations (shortRun ? 100 : 1000)->Unit (benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark ("PageRequests/EightClients", pageRequests)
        ->Iterations (shortRun ? 1 : 5)->Unit (benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark ("Stop/ThreeStreams", stopWithThreeStreams)
        ->Iterations (shortRun ? 1 : 5)->Unit (benchmark::kMillisecond)->UseRealTime();

    const struct { const char* name; Held held; } stops[] = {
        { "Stop/OneQuiet", { 1, 0, 0 } },
        { "Stop/ThreeQuiet", { 3, 0, 0 } },
        { "Stop/OneHalfSent", { 0, 1, 0 } },
        { "Stop/ThreeHalfSent", { 0, 3, 0 } },
        { "Stop/OneStuckStream", { 0, 0, 1 } },
        { "Stop/ThreeStuckStreams", { 0, 0, 3 } },
        { "Stop/ThreeOfEach", { 3, 3, 3 } },
        { "Stop/HundredQuiet", { 100, 0, 0 } }, // more than the workers: some wait in the library's queue
    };

    for (const auto& stop : stops)
        benchmark::RegisterBenchmark (stop.name, stopWithHeldWorkers, stop.held)
            ->Iterations (shortRun ? 1 : 5)->Unit (benchmark::kMillisecond)->UseRealTime();

    benchmark::RegisterBenchmark ("StatusLatency/Quiet", statusLatency)
        ->Arg (0)->Arg (8)->Arg (24)->Arg (48)->Arg (100)
        ->Iterations (shortRun ? 1 : 3)->Unit (benchmark::kMillisecond)->UseRealTime();

    benchmark::RegisterBenchmark ("QuietClose/ByteEveryMs", quietClose)
        ->Arg (0)->Arg (2)->Arg (100)->Arg (500)->Arg (1900)
        ->Iterations (shortRun ? 1 : 3)->Unit (benchmark::kMillisecond)->UseRealTime();

    int count = (int) args.size();
    benchmark::Initialize (&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
