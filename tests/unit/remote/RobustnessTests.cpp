/*
 * Starts servers on free ports and subjects them to malformed requests, quiet or dribbling
 * connections, streams that stop reading, concurrent load, and shutdown. Each test checks that
 * every connection is answered or closed within a bound, and that /status and / keep answering
 * meanwhile. The timing helpers bound every read, so a hang shows up as a failed expectation. Some
 * tests read ConnectionWatch::requestTime to derive their bounds.
 */
#include "ConnectionWatch.h"
#include "RemoteTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace remote_test;

namespace
{
// Each test gets its own server. port is initialised from server, so server must stay declared
// before it.
struct BadInput : ::testing::Test
{
    // The start error is printed when the server failed to start on every port that was tried.
    void SetUp() override { ASSERT_TRUE (server->isRunning()) << server->startError; }

    // Serving means /status returns the ok body and / starts with a 200 status line.
    void expectServing()
    {
        EXPECT_NE (get (port, "/status").find (R"({"state":"ok","v":1})"), std::string::npos);
        EXPECT_EQ (get (port, "/").rfind ("HTTP/1.1 200 OK\r\n", 0), 0u);
    }

    std::unique_ptr<RemoteServer> server = startServer();
    const int port = server->port;
};

std::string repeated (const std::string& s, int times)
{
    std::string out;

    for (int i = 0; i < times; ++i)
        out += s;

    return out;
}
} // namespace

// Every malformed request must end with either an HTTP answer or a plain close. The server must
// still serve afterwards.
TEST_F (BadInput, EachIsAnsweredOrClosed)
{
    const struct { const char* name; std::string bytes; } cases[] = {
        { "garbage", std::string ("\x16\x03\x01\x02\x00\x01\xff\xfe garbage\r\n\r\n", 22) },
        { "64 KiB request line", "GET /" + std::string (64 << 10, 'a') + " HTTP/1.1\r\n\r\n" },
        { "run of slashes", "GET " + std::string (8000, '/') + " HTTP/1.1\r\n\r\n" },
        { "run of dot segments", "GET /" + repeated ("../", 3000) + "remote.css HTTP/1.1\r\n\r\n" },
        { "no version", "GET /\r\n\r\n" },
        { "unknown method", "BREW /status HTTP/1.1\r\n\r\n" },
        { "NUL bytes", std::string ("GET /st\0atus HTTP/1.1\r\nX: \0\0\r\n\r\n", 34) },
        { "1 MiB header", "GET / HTTP/1.1\r\nX-Long: " + std::string (1 << 20, 'h') + "\r\n\r\n" },
        { "encoded NUL and dots", "GET /%00/%2e%2e/%2e%2e/status HTTP/1.1\r\n\r\n" },
    };

    for (const auto& c : cases)
    {
        // A fresh connection per case, so that one case's leftovers cannot affect the next.
        Client client (port);
        client.send (c.bytes);
        EXPECT_TRUE (client.readToEnd()) << c.name;

        // Either an answer or a plain close.
        EXPECT_TRUE (client.received.empty() || client.received.rfind ("HTTP/1.", 0) == 0) << c.name;

        expectServing();
    }

    // None of these requests may have been admitted as an event stream.
    EXPECT_EQ (server->countActiveStreams(), 0);
}

// A half-sent request and a stream reader with a 4096-byte receive buffer that never reads must
// not stop others being served.
TEST_F (BadInput, QuietAndNonReadingClientsDoNotBlockOthers)
{
    Client half (port);
    half.send ("GET /status HTTP/1.1\r\nHost: 127.");

    // A stream whose reader never reads; it holds its slot only while connected.
    auto silent = std::make_unique<Client> (port, "127.0.0.2", 4096);
    silent->send ("GET /events HTTP/1.1\r\n\r\n");
    // The stream counts as active once the server has admitted it, which must happen before
    // positions are published to it.
    ASSERT_TRUE (eventually ([&] { return server->countActiveStreams() == 1; }));

    for (int i = 0; i < 20; ++i)
        server->publishPosition (i, true);

    expectServing();
    // The half-sent request gets neither an answer nor a close within 100 ms, so it is still
    // holding its connection while others are served.
    EXPECT_FALSE (half.readToEnd (100));

    silent.reset();
    int published = 0;
    // Each check publishes a fresh position, which gives the server something to write to the
    // closed stream, until it drops that stream from the count.
    EXPECT_TRUE (eventually ([&] { server->publishPosition (++published, true); return server->countActiveStreams() == 0; }));
    expectServing();
}

// For ten seconds, 32 client threads request pages while three streams receive ten positions a
// second. No request may fail, and each stream must end with the newest position and exactly one
// song event.
TEST (Load, PagesAndStatusWhileThreeStreamsFollowPositions)
{
    const auto running = startServer();
    auto& server = *running;
    const int port = server.port;
    ASSERT_TRUE (server.isRunning());
    // Set once, before the readers start, so each stream should carry exactly one song event.
    server.setSong (R"({"v": 1})");

    std::vector<std::unique_ptr<Client>> streams;

    for (const auto* source : { "127.0.0.2", "127.0.0.3", "127.0.0.4" })
        streams.push_back (openStream (port, source));

    std::atomic<bool> done { false };
    std::atomic<int> answered { 0 }, failed { 0 };
    std::vector<std::thread> clients;

    for (int c = 0; c < 32; ++c)
        clients.emplace_back ([&, c]
        {
            // Bounded in count as well as by the end of the publishing.
            for (int i = 0; i < 400 && ! done; ++i)
            {
                std::string answer;

                // Adding the thread index to the loop counter alternates the two paths per thread,
                // so both are requested at any moment.
                try { answer = get (port, (i + c) % 2 == 0 ? "/" : "/status"); }
                catch (const std::runtime_error&) {} // a refused connection counts as a failure

                (answer.rfind ("HTTP/1.1 200 OK\r\n", 0) == 0 ? answered : failed)++;
            }
        });

    std::vector<std::thread> readers;
    std::atomic<unsigned long> newest { 0 };

    for (auto& stream : streams)
        readers.emplace_back ([&, s = stream.get()]
        {
            while (! done)
                s->readFor (50);
        });

    // Ten positions a second for ten seconds.
    for (int i = 1; i <= 100; ++i)
    {
        server.publishPosition (i * 0.1, true);
        // The last "seq" a stream carries is expected to equal the number of positions published,
        // here 100.
        newest = (unsigned long) i;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    done = true;

    for (auto& t : clients)
        t.join();

    for (auto& t : readers)
        t.join();

    EXPECT_EQ (failed.load(), 0);
    EXPECT_GT (answered.load(), 0);
    EXPECT_EQ (server.countActiveStreams(), 3);

    for (auto& stream : streams)
    {
        // Waits for the final position, which may still be in flight after the readers stopped.
        stream->readUntil ("\"seq\":100,");
        EXPECT_FALSE (stream->ended);
        EXPECT_EQ (lastSeq (stream->received), newest.load());
        EXPECT_EQ (countOf (stream->received, "event: song\n"), 1);
    }
}

// Quiet connections, some with streams open beside them, must not delay /status or /.
TEST (HeldWorkers, QuietConnectionsDoNotDelayPagesOrStatus)
{
    // Phones open spare connections ahead of need and let them sit.
    const struct { int streams, quiet; } cases[] = { { 0, 8 }, { 3, 24 } };

    for (const auto& c : cases)
    {
        const auto server = startServer();
        ASSERT_TRUE (server->isRunning());
        const int port = server->port;
        std::vector<std::unique_ptr<Client>> streams;

        for (int i = 0; i < c.streams; ++i)
            streams.push_back (openStream (port, ("127.0.0." + std::to_string (2 + i)).c_str()));

        const auto quiet = quietConnections (port, c.quiet);
        // With three streams open, /status is expected to report "full" instead of "ok".
        const auto state = c.streams == 3 ? R"({"state":"full","v":1})" : R"({"state":"ok","v":1})";

        EXPECT_NE (getWithin (port, "/status", promptMs).find (state), std::string::npos) << c.quiet;
        EXPECT_EQ (getWithin (port, "/", promptMs).rfind ("HTTP/1.1 200 OK\r\n", 0), 0u) << c.quiet;
    }
}

// An idle connection and one with a half-sent request are both closed without a byte within 5 s.
TEST (HeldWorkers, ConnectionWithoutACompleteRequestIsClosed)
{
    const auto server = startServer();
    ASSERT_TRUE (server->isRunning());
    auto quiet = quietConnections (server->port, 1);
    auto halfSent = quietConnections (server->port, 1, halfSentRequest);

    // A few seconds at most, against the library's 30 s.
    for (auto* client : { quiet.front().get(), halfSent.front().get() })
    {
        EXPECT_TRUE (client->readToEnd (5000));
        EXPECT_EQ (client->received, "");
    }

    EXPECT_NE (getWithin (server->port, "/status", promptMs).find (R"({"state":"ok","v":1})"), std::string::npos);
}

// Reconnecting from the same source address and port right after the cut must be closed again. A
// non-zero source port makes Client set SO_REUSEADDR so the bind succeeds.
TEST (HeldWorkers, ConnectionReopenedFromTheSameAddressAndPortIsClosedAgain)
{
    const auto server = startServer();
    ASSERT_TRUE (server->isRunning());
    auto client = std::make_unique<Client> (server->port, "127.0.0.31");
    const int sourcePort = client->sourcePort();
    // The server must close the first connection before it can be reopened from that address and
    // port.
    ASSERT_TRUE (client->readToEnd (5000));

    // The same connection again, as soon as it was cut.
    client.reset();
    client = std::make_unique<Client> (server->port, "127.0.0.31", 0, sourcePort);
    EXPECT_TRUE (client->readToEnd (5000));
    EXPECT_EQ (client->received, "");
}

TEST (HeldWorkers, RequestDribbledAByteAtATimeIsClosedWithinTheBound)
{
    // A byte every 2 ms from 25 clients at once, twice: each is closed about two seconds after
    // a worker took it up, however often a look finds a byte that the worker has not read yet.
    const auto server = startServer();
    ASSERT_TRUE (server->isRunning());
    using std::chrono::milliseconds;
    // The allowed time from the start of a round to a connection's close: the watch's request time
    // plus 1.5 s of slack.
    const auto boundMs = (ConnectionWatch::requestTime + milliseconds (1500)).count();
    constexpr size_t count = 25;

    for (int round = 0; round < 2; ++round)
    {
        // The header line is never finished, so no request ever completes however many bytes
        // follow.
        const auto clients = quietConnections (server->port, count, "GET / HTTP/1.1\r\nX-Slow: ");
        const auto start = std::chrono::steady_clock::now();
        const auto sinceStart = [&] { return std::chrono::duration_cast<milliseconds> (std::chrono::steady_clock::now() - start).count(); };
        std::vector<long> openMs (count, -1);
        size_t left = count;

        // The loop runs 1 s past the bound, so a late close is measured as too late rather than
        // reported as never.
        while (left > 0 && sinceStart() < boundMs + 1000)
        {
            for (size_t i = 0; i < count; ++i)
            {
                if (openMs[i] >= 0)
                    continue;

                clients[i]->readArrived();

                // A connection counts as closed once a read sees its end or a send fails, as it
                // does after a reset.
                if (clients[i]->ended || ! clients[i]->send ("a"))
                {
                    openMs[i] = sinceStart();
                    --left;
                }
            }

            std::this_thread::sleep_for (milliseconds (2));
        }

        for (size_t i = 0; i < count; ++i)
        {
            EXPECT_GE (openMs[i], 0) << "round " << round << ", client " << i << " still open";
            EXPECT_LE (openMs[i], boundMs) << "round " << round << ", client " << i;
        }
    }
}

// The 48 quiet connections outnumber the workers, so the status request waits in the library's
// queue. It must be answered within 5 s, once the quiet connections ahead of it are closed.
TEST (HeldWorkers, RequestQueuedBehindQuietConnectionsIsAnsweredOnceTheyAreClosed)
{
    // More quiet connections than workers: the request waits in the library's queue, and is
    // not taken for a quiet one, until the quiet ones are closed.
    const auto server = startServer();
    ASSERT_TRUE (server->isRunning());
    const auto quiet = quietConnections (server->port, 48);
    EXPECT_NE (getWithin (server->port, "/status", 5000).find (R"({"state":"ok","v":1})"), std::string::npos);
}

TEST (HeldWorkers, StopReturnsAtOnceAndEndsEveryConnection)
{
    const struct { const char* name; int quiet, halfSent, stuck; } cases[] = {
        { "quiet", 4, 0, 0 },
        { "half-sent", 0, 1, 0 },
        { "stuck streams", 0, 0, 3 },
        { "three of each", 3, 3, 3 },
    };

    for (const auto& c : cases)
    {
        auto server = startServer();
        ASSERT_TRUE (server->isRunning());
        // Stuck streams come first: their huge song holds each of their workers inside a write.
        const auto stuck = stuckStreams (*server, c.stuck);
        const auto quiet = quietConnections (server->port, c.quiet);
        const auto halfSent = quietConnections (server->port, c.halfSent, halfSentRequest);

        // The destruction runs beside the test, so that a stop that hangs shows as a failure.
        std::mutex mutex;
        std::condition_variable condition;
        bool stopped = false;
        // Destroying the server on a second thread lets the test time the stop against promptMs
        // instead of hanging.
        std::thread stopper ([&]
        {
            server.reset();
            const std::lock_guard<std::mutex> lock (mutex);
            stopped = true;
            condition.notify_all();
        });

        {
            std::unique_lock<std::mutex> lock (mutex);
            EXPECT_TRUE (condition.wait_for (lock, std::chrono::milliseconds (promptMs), [&] { return stopped; })) << c.name;
        }

        // The stopper captures locals by reference, so it must be joined before they leave scope.
        stopper.join();

        // After the stop, every kind of connection must see its end within promptMs.
        for (const auto* group : { &quiet, &halfSent, &stuck })
            for (const auto& client : *group)
                EXPECT_TRUE (client->readToEnd (promptMs)) << c.name;
    }
}
