/*
 * Tests the remote display server's HTTP side: exact answers for each route and method, refusal of
 * other methods, the limit of three event streams, failed starts, and a pages folder that can
 * replace the embedded pages. Each test starts a server on loopback, talks to it with the socket
 * helpers from the support header, and compares whole raw answers built by head. PagesDirectory
 * sets the pages-folder variable for its lifetime. It must be in scope before the server is
 * constructed, because the folder is taken at start.
 */
#include "RemoteTestSupport.h"
#include "WebClientData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

using namespace remote_test;

namespace
{
// Builds the full header block every answer must carry, with extra headers such as Allow inserted
// before Connection. For example, head (404, "Not Found", plain, 10) matches the 10-byte body "Not
// Found\n".
std::string head (int status, const char* reason, const char* type, size_t length, const char* extra = "")
{
    return "HTTP/1.1 " + std::to_string (status) + " " + reason + "\r\nContent-Type: " + type
         + "\r\nContent-Length: " + std::to_string (length) + "\r\nCache-Control: no-cache\r\n" + extra
         + "Connection: close\r\n\r\n";
}

// Content type of every error body: 404, 405 and refusals.
constexpr const char* plain = "text/plain; charset=utf-8";

struct RunningServer : ::testing::Test
{
    // Stops the test and shows the start error when the server could not bind.
    void SetUp() override { ASSERT_TRUE (server->isRunning()) << server->startError; }

    std::unique_ptr<RemoteServer> server = startServer();
    // Declared after server, so server is already built when this initializer reads it; swapping
    // the two would read an empty pointer.
    const int port = server->port;
};

/** Sets CANTABEL_REMOTE_DIR for one server's start. */
struct PagesDirectory
{
    // Overwrites any existing value; the destructor removes the variable.
    explicit PagesDirectory (const juce::String& value) { setenv ("CANTABEL_REMOTE_DIR", value.toRawUTF8(), 1); }
    ~PagesDirectory() { unsetenv ("CANTABEL_REMOTE_DIR"); }
};
} // namespace

using Answers = RunningServer;

// GET must return head plus body; HEAD must return the same head, Content-Length included, with no
// body.
TEST_F (Answers, EveryRouteForGetAndHead)
{
    const std::string index (BinaryData::index_html, (size_t) BinaryData::index_htmlSize);
    const std::string css (BinaryData::remote_css, (size_t) BinaryData::remote_cssSize);
    const std::string js (BinaryData::remote_js, (size_t) BinaryData::remote_jsSize);
    const std::string status = R"({"state":"ok","v":1})";
    const std::string notAllowed = "Method Not Allowed\n";

    // Paths match exactly and case-sensitively after the query is dropped, so "/remote.js?v=2" is
    // served but "/index.html", "/events/" and "/Status" are 404.
    const struct { const char* path; std::string head; std::string body; } routes[] = {
        { "/", head (200, "OK", "text/html; charset=utf-8", index.size()), index },
        { "/remote.css", head (200, "OK", "text/css; charset=utf-8", css.size()), css },
        { "/remote.js", head (200, "OK", "application/javascript; charset=utf-8", js.size()), js },
        { "/status", head (200, "OK", "application/json", status.size()), status },
        { "/remote.js?v=2", head (200, "OK", "application/javascript; charset=utf-8", js.size()), js },
        { "/index.html", head (404, "Not Found", plain, 10), "Not Found\n" },
        { "/events/", head (404, "Not Found", plain, 10), "Not Found\n" },
        { "/Status", head (404, "Not Found", plain, 10), "Not Found\n" },
        { "/nothing/here", head (404, "Not Found", plain, 10), "Not Found\n" },
    };

    for (const auto& r : routes)
    {
        EXPECT_EQ (get (port, r.path), r.head + r.body) << r.path;
        EXPECT_EQ (get (port, r.path, "HEAD"), r.head) << r.path;
    }

    // /events is a stream, so HEAD is refused with only GET allowed; 19 is the length of "Method
    // Not Allowed\n".
    EXPECT_EQ (get (port, "/events", "HEAD"), head (405, "Method Not Allowed", plain, 19, "Allow: GET\r\n"));
}

// Unknown paths get 405 rather than 404 for these methods, so the method is checked before the
// route.
TEST_F (Answers, OtherMethodsAreRefusedOnEveryPath)
{
    for (const auto* method : { "POST", "PUT", "DELETE" })
        for (const auto* path : { "/", "/status", "/remote.css", "/events", "/nowhere" })
        {
            const auto allow = std::string (path) == "/events" ? "Allow: GET\r\n" : "Allow: GET, HEAD\r\n";
            // Raw request text; Content-Length: 0 makes it complete without a body.
            EXPECT_EQ (request (port, std::string (method) + " " + path + " HTTP/1.1\r\nContent-Length: 0\r\n\r\n"),
                       head (405, "Method Not Allowed", plain, 19, allow) + "Method Not Allowed\n")
                << method << " " << path;
        }
}

TEST_F (Answers, EventsWithAQueryOpensAStream)
{
    Client client (port);
    client.send ("GET /events?x=1 HTTP/1.1\r\n\r\n");
    EXPECT_TRUE (client.readUntil ("\r\n\r\n"));
    EXPECT_EQ (client.received, streamHead);
    EXPECT_EQ (server->countActiveStreams(), 1);
}

// Three open streams fill the server: status says ok before each of the first three opens and full
// after.
TEST_F (Answers, StatusSaysFullWithThreeStreams)
{
    const auto full = R"({"state":"full","v":1})";
    const auto ok = R"({"state":"ok","v":1})";
    std::vector<std::unique_ptr<Client>> streams;

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NE (get (port, "/status").find (ok), std::string::npos);
        streams.push_back (openStream (port));
    }

    EXPECT_NE (get (port, "/status").find (full), std::string::npos);

    // The server notices a closed client only when a write to it fails. Publishing repeatedly
    // inside eventually produces those writes until the count falls to 2.
    streams.front()->close();
    server->publishPosition (1.0, true); // the next writes find the closed socket
    ASSERT_TRUE (eventually ([&] { server->publishPosition (1.0, true); return server->countActiveStreams() == 2; }));
    EXPECT_NE (get (port, "/status").find (ok), std::string::npos);
}

TEST (ServerStart, PortInUseOrOutOfRange)
{
    // Another program's listener on a port of the kernel's choosing.
    const int blocker = ::socket (AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the kernel pick a free port, read back by getsockname below.
    auto address = loopback ("0.0.0.0", 0);
    socklen_t length = sizeof (address);
    ASSERT_EQ (::bind (blocker, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    ASSERT_EQ (::listen (blocker, 1), 0);
    ASSERT_EQ (::getsockname (blocker, reinterpret_cast<sockaddr*> (&address), &length), 0);
    // sin_port is in network byte order.
    const int taken = ntohs (address.sin_port);

    // A taken port, 0, a negative port and values above 65535 must all fail alike, keeping the
    // given port and reporting no song or position.
    for (const int port : { taken, 0, -1, 65536, 70000 })
    {
        RemoteServer server (port);
        EXPECT_FALSE (server.isRunning()) << port;
        EXPECT_EQ (server.port, port);
        EXPECT_EQ (server.startError, "Could not start the remote display server on port " + juce::String (port)
                                          + " - the port may already be in use, or may require elevated privileges. Try a different port.");
        EXPECT_FALSE (server.hasSong());
        EXPECT_FALSE (server.hasPosition());
    }

    ::close (blocker);
}

// Even a negative time with playing off counts as a position once published.
TEST (ServerStart, FreshServerHasNothingYet)
{
    const auto server = startServer();
    ASSERT_TRUE (server->isRunning());
    EXPECT_TRUE (server->startError.isEmpty());
    EXPECT_FALSE (server->hasSong());
    EXPECT_FALSE (server->hasPosition());
    EXPECT_EQ (server->countActiveStreams(), 0);

    server->setSong ("{}");
    server->publishPosition (-1.0, false);
    EXPECT_TRUE (server->hasSong());
    EXPECT_TRUE (server->hasPosition());
}

// Each file in the folder replaces its embedded page on its own. An empty file is served with
// length 0, and a directory named index.html falls back to the embedded page.
TEST (PagesFolder, FilesOverrideTheEmbeddedOnes)
{
    const juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    folder.getChildFile ("remote.css").create();                      // empty
    folder.getChildFile ("remote.js").replaceWithData ("var own = 1;\n", 13);
    folder.getChildFile ("index.html").createDirectory();            // a folder: not a page

    // Surrounding spaces and a tab must be trimmed for devPagesDir to equal the folder.
    const PagesDirectory variable ("  " + folder.getFullPathName() + "\t");
    const auto server = startServer();
    const int port = server->port;
    ASSERT_TRUE (server->isRunning());
    EXPECT_EQ (server->devPagesDir, folder);

    const std::string index (BinaryData::index_html, (size_t) BinaryData::index_htmlSize);
    EXPECT_EQ (get (port, "/remote.css"), head (200, "OK", "text/css; charset=utf-8", 0));
    EXPECT_EQ (get (port, "/remote.js"), head (200, "OK", "application/javascript; charset=utf-8", 13) + "var own = 1;\n");
    EXPECT_EQ (get (port, "/"), head (200, "OK", "text/html; charset=utf-8", index.size()) + index);

    // After the file is deleted, HEAD reports the embedded length, so the folder is read per
    // request, not once at start.
    folder.getChildFile ("remote.js").deleteFile();
    EXPECT_EQ (get (port, "/remote.js", "HEAD"), head (200, "OK", "application/javascript; charset=utf-8", (size_t) BinaryData::remote_jsSize));
    folder.deleteRecursively();
}

// A relative path, ".", a regular file, a missing path and blanks each leave devPagesDir as the
// default File.
TEST (PagesFolder, IgnoredUnlessAnAbsoluteFolder)
{
    const juce::TemporaryFile file;
    ASSERT_TRUE (file.getFile().replaceWithText ("x"));

    for (const auto& value : { juce::String ("relative/folder"), juce::String ("."), file.getFile().getFullPathName(),
                               juce::String ("/no/such/folder"), juce::String ("   ") })
    {
        const PagesDirectory variable (value);
        const RemoteServer server (freePort());
        EXPECT_EQ (server.devPagesDir, juce::File()) << value;
    }
}

// Only regular files up to the size limit are served; a FIFO, a link to a device or an oversized
// file fall back to the embedded page, while a link to a regular file is followed.
TEST (PagesFolder, OnlyRegularFilesOfBoundedSizeAreServed)
{
    const juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto linked = folder.getChildFile ("linked.js");
    ASSERT_TRUE (linked.replaceWithData ("var linked = 1;\n", 16));

    const PagesDirectory variable (folder.getFullPathName());
    const auto server = startServer();
    ASSERT_TRUE (server->isRunning());

    const std::string css (BinaryData::remote_css, (size_t) BinaryData::remote_cssSize);
    const std::string js (BinaryData::remote_js, (size_t) BinaryData::remote_jsSize);
    const auto cssPath = folder.getChildFile ("remote.css").getFullPathName().toStdString();
    const auto jsFile = folder.getChildFile ("remote.js");
    const auto jsPath = jsFile.getFullPathName().toStdString();
    const auto jsHead = [] (size_t n) { return head (200, "OK", "application/javascript; charset=utf-8", n); };
    // 4 << 20 = 4194304 bytes; a file of exactly this size is served as zeros from truncate, and
    // one byte more is not.
    constexpr off_t limit = 4 << 20;

    // A FIFO nobody writes to would hold the worker, and the stop, in its open; a writer that
    // comes and goes lets such an open return before the folder goes.
    ASSERT_EQ (::mkfifo (cssPath.c_str(), 0600), 0);
    // Declared after server, so it is destroyed first: the FIFO writer and the folder removal
    // happen before the server stops.
    struct Cleanup
    {
        ~Cleanup()
        {
            // A non-blocking write-side open of a FIFO fails when no reader has it open, so a
            // negative fd just means no worker is waiting.
            const int fd = ::open (fifo.c_str(), O_WRONLY | O_NONBLOCK);

            if (fd >= 0)
                ::close (fd);

            folder.deleteRecursively();
        }

        std::string fifo;
        juce::File folder;
    } const cleanup { cssPath, folder };

    // Compared whole, but reported by length: the bodies are long.
    const auto expectAnswer = [&] (const std::string& path, const std::string& expected, const char* name)
    {
        const auto answer = getWithin (server->port, path, promptMs * 5);
        EXPECT_TRUE (answer == expected) << name << ": " << answer.size() << " bytes, " << answer.substr (0, answer.find ("\r\n\r\n"));
    };

    // The FIFO at remote.css is not a regular file, so the embedded stylesheet is expected.
    expectAnswer ("/remote.css", head (200, "OK", "text/css; charset=utf-8", css.size()) + css, "FIFO");

    const struct { const char* name; std::function<bool()> make; std::string answer; } cases[] = {
        { "link to a device", [&] { return ::symlink ("/dev/null", jsPath.c_str()) == 0; }, jsHead (js.size()) + js },
        { "link to a regular file", [&] { return ::symlink (linked.getFullPathName().toRawUTF8(), jsPath.c_str()) == 0; },
          jsHead (16) + "var linked = 1;\n" },
        { "largest size", [&] { return jsFile.create() && ::truncate (jsPath.c_str(), limit) == 0; },
          jsHead ((size_t) limit) + std::string ((size_t) limit, '\0') },
        { "too large", [&] { return jsFile.create() && ::truncate (jsPath.c_str(), limit + 1) == 0; }, jsHead (js.size()) + js },
    };

    // Each case ends by unlinking remote.js, since symlink fails when the path already exists.
    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.make()) << c.name;
        expectAnswer ("/remote.js", c.answer, c.name);
        ASSERT_EQ (::unlink (jsPath.c_str()), 0) << c.name;
    }
}
