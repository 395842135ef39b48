// The editor's side of the Remote Display: the server's life while the window is open, and the
// song and playhead handed to it on each tick.

#include "CantabelAudioProcessorEditor.h"
#include "Clock.h"
#include "SongJson.h"

#include <cmath>

namespace
{
constexpr double predictionToleranceSeconds = 0.25;
constexpr double refreshIntervalMs = 90.0;
} // namespace

void CantabelAudioProcessorEditor::ensureServer()
{
    if (remoteServer != nullptr || ! audioProcessor.remoteServerEnabled)
        return;

    remoteServer = std::make_unique<RemoteServer> (audioProcessor.remoteServerPort);

    // A failed server stays for its error text; switching the setting off stops any retry.
    if (! remoteServer->isRunning())
    {
        audioProcessor.remoteServerEnabled = false;
        audioProcessor.markStateChanged();
    }
}

void CantabelAudioProcessorEditor::pushSongIfNeeded()
{
    if (! serverRunning())
        return;

    const int revision = audioProcessor.stateRevision.load();
    if (currentSongJson.isEmpty() || revision != lastSeenRevision)
    {
        lastSeenRevision = revision;
        // Built with rev 0 so that it compares content only.
        auto comparison = makeSongJson (0);

        if (currentSongJson.isEmpty() || comparison != lastSongJson)
        {
            lastSongJson = std::move (comparison);
            ++songSequence;
            currentSongJson = makeSongJson (songSequence);
            remoteServer->setSong (currentSongJson);
        }
    }

    // A server that replaced another gets the current payload under the same rev.
    if (! remoteServer->hasSong())
        remoteServer->setSong (currentSongJson);
}

void CantabelAudioProcessorEditor::pushPositionIfNeeded()
{
    if (! serverRunning())
        return;

    const double t = audioProcessor.positionSeconds.load();
    const bool playing = audioProcessor.isHostPlaying();
    const double now = cantabel::Clock::getMillisecondCounterHiRes();

    const auto upToDate = [&]
    {
        if (! remoteServer->hasPosition() || playing != lastSentPlaying)
            return false;

        if (playing && t >= 0.0 && lastSentSeconds >= 0.0)
        {
            const double elapsed = now - lastSentMs;
            const double predicted = lastSentSeconds + elapsed / 1000.0;
            return std::abs (t - predicted) <= predictionToleranceSeconds && elapsed < refreshIntervalMs;
        }

        return t == lastSentSeconds;
    };

    if (upToDate())
        return;

    remoteServer->publishPosition (t, playing);
    lastSentSeconds = t;
    lastSentPlaying = playing;
    lastSentMs = now;
}

juce::String CantabelAudioProcessorEditor::makeSongJson (int rev) const
{
    return buildSongJson (rev,
                          audioProcessor.timedLines,
                          audioProcessor.displayText,
                          audioProcessor.fontFamily,
                          colourToHex (audioProcessor.fontColour),
                          colourToHex (audioProcessor.displayBackgroundColour),
                          audioProcessor.displayStyle,
                          audioProcessor.proportionalDisplayText,
                          audioProcessor.showClock);
}

juce::String CantabelAudioProcessorEditor::colourToHex (juce::Colour argb)
{
    return "#" + argb.toDisplayString (false).toLowerCase();
}
