// remote-fixture --port N
// Starts a RemoteServer and reads one command per line from standard input, answering each with
// one line on standard output:
//   song <file>                                  the file's bytes as the song payload   -> ok
//   lrc <file> [style] [prop 0|1] [clock 0|1]    the file parsed as LRC, as the window does -> ok
//   pos <seconds> <playing 0|1>                  publishes a position                   -> ok
//   streams                                      the number of active streams
//   stop                                         destroys the server                    -> stopped
//   start [port]                                 a new server                           -> listening N | error ...
//   quit (or end of input)                       stops and exits 0

#include "RemoteServer.h"
#include "SongJson.h"

#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace
{
void answer (const std::string& line)
{
    std::cout << line << std::endl;
}

std::unique_ptr<RemoteServer> startServer (int port)
{
    auto server = std::make_unique<RemoteServer> (port);

    if (server->isRunning())
        answer ("listening " + std::to_string (port));
    else
        answer ("error " + server->startError.toStdString());

    return server;
}

bool readFile (const std::string& path, juce::MemoryBlock& bytes)
{
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    return file.existsAsFile() && file.loadFileAsData (bytes);
}

class Fixture
{
public:
    explicit Fixture (int firstPort) : port (firstPort), server (startServer (firstPort)) {}

    /** False once the fixture should exit. */
    bool run (const std::string& line)
    {
        std::istringstream words (line);
        std::string command;
        words >> command;

        if (command == "quit")
            return false;

        if (command == "song")
            song (words);
        else if (command == "lrc")
            lrc (words);
        else if (command == "pos")
            position (words);
        else if (command == "streams")
            answer (std::to_string (server != nullptr ? server->countActiveStreams() : 0));
        else if (command == "stop")
        {
            server.reset();
            answer ("stopped");
        }
        else if (command == "start")
        {
            words >> port;
            server.reset();
            server = startServer (port);
        }
        else
            answer ("error unknown command: " + line);

        return true;
    }

private:
    void song (std::istringstream& words)
    {
        std::string path;
        juce::MemoryBlock bytes;

        if (! (words >> path) || ! readFile (path, bytes))
            return answer ("error cannot read " + path);

        if (server != nullptr)
            server->setSong (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()));

        answer ("ok");
    }

    void lrc (std::istringstream& words)
    {
        std::string path;
        int style = 0, proportional = 0, clock = 0;
        juce::MemoryBlock bytes;

        if (! (words >> path) || ! readFile (path, bytes))
            return answer ("error cannot read " + path);

        words >> style >> proportional >> clock;

        const auto text = juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());

        if (server != nullptr)
            server->setSong (buildSongJson (++songSequence, parseTimedLines (text), parseDisplayText (text),
                                            "<Sans-Serif>", "#e0e0e0", "#000000",
                                            style, proportional != 0, clock != 0));
        answer ("ok");
    }

    void position (std::istringstream& words)
    {
        double seconds = 0.0;
        int playing = 0;

        if (! (words >> seconds >> playing))
            return answer ("error usage: pos <seconds> <playing 0|1>");

        if (server != nullptr)
            server->publishPosition (seconds, playing != 0);

        answer ("ok");
    }

    int port;
    int songSequence = 0;
    std::unique_ptr<RemoteServer> server;
};
} // namespace

int main (int argc, char** argv)
{
    int port = 8080;

    for (int i = 1; i + 1 < argc; ++i)
        if (std::string (argv[i]) == "--port")
            port = std::atoi (argv[i + 1]);

    Fixture fixture (port);
    std::string line;

    while (std::getline (std::cin, line) && fixture.run (line)) {}

    return 0;
}
