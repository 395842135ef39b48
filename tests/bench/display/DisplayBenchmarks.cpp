/*
 * Benchmarks the Display Mode panel's tick and paint on a synthetic song. Bench builds one
 * processor with the lyric text, style and clock set, then a 1080 x 800 panel using the app's
 * look-and-feel, then a probe over that panel. `at` moves the processor's position and ticks the
 * probe. The tick benchmark reports the layout work counted during its loop, and the paint
 * benchmarks draw into the fixture's own image.
 */
#include "CantabelLookAndFeel.h"
#include "DisplayModeProbe.h"
#include "DisplayModeText.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
juce::String song (int lines)
{
    juce::String text;
    for (int i = 0; i < lines; ++i)
    {
        const auto seconds = 2 + i * 3;
        text << juce::String::formatted ("[%02d:%02d.00]", seconds / 60, seconds % 60)
             << "Steady rain along the river, verse " << i << "\n";
        if (i % 4 == 3)
            text << "\n";
    }
    return text;
}

// The time of song()'s last tag: 20 lines give 59 s.
double lastLineSeconds (int lines) { return 2.0 + (lines - 1) * 3.0; }

/** A laid-out 1080 x 800 panel over its own processor. */
struct Bench
{
    // Text and settings go into the processor before the panel is built on it, and the probe is
    // built only once the panel has its size.
    Bench (int style, int lines)
    {
        processor.setLyricText (song (lines));
        processor.displayStyle = style;
        processor.showClock = true;
        panel = std::make_unique<DisplayModeComponent> (processor);
        panel->setLookAndFeel (&lookAndFeel);
        panel->setSize (1080, 800);
        probe = std::make_unique<DisplayModeProbe> (*panel);
    }

    // Clears the panel's look-and-feel pointer before the members are destroyed.
    ~Bench() { panel->setLookAndFeel (nullptr); }

    void at (double t)
    {
        processor.positionSeconds = t;
        probe->tick();
    }

    // Declared first, so it is built before every other member and destroyed after them.
    ManualClock clock;
    CantabelAudioProcessor processor;
    CantabelLookAndFeel lookAndFeel;
    std::unique_ptr<DisplayModeComponent> panel;
    std::unique_ptr<DisplayModeProbe> probe;
    // The paint target, the panel's size and cleared to start.
    juce::Image image { juce::Image::ARGB, 1080, 800, true };
};

// A tick in which nothing changes: no font building, measuring or wrapping (the work counter).
void tickUnchanged (benchmark::State& state)
{
    Bench bench ((int) state.range (0), 200);
    // Two ticks at the same time, then the clock advance, let the panel settle, so the timed loop
    // meets a tick with nothing to update.
    bench.at (100.0);
    bench.at (100.0);
    ManualClock::advance (1000.0); // past any movement

    // Only the work done inside the loop is reported, not the setup's.
    const auto workBefore = cantabel::internal::displayLayoutWork;
    for (auto _ : state)
        bench.at (100.0);

    state.counters["layoutWork"] = (double) (cantabel::internal::displayLayoutWork - workBefore);
}
BENCHMARK (tickUnchanged)->ArgName ("style")->Arg (singleLine)->Arg (scrolling)->Arg (teleprompter);

void paintTeleprompter (benchmark::State& state)
{
    const auto lines = (int) state.range (0);
    Bench bench (teleprompter, lines);
    // Halfway through the song: 20 lines give 29.5 s and 500 lines give 749.5 s.
    bench.at (lastLineSeconds (lines) * 0.5);

    for (auto _ : state)
    {
        juce::Graphics g (bench.image);
        bench.panel->paint (g);
    }
}
BENCHMARK (paintTeleprompter)->ArgName ("lines")->Arg (20)->Arg (500)->Unit (benchmark::kMicrosecond);

// A Scrolling Text frame 100 ms into a one-line advance: five lines drawn, the main line wrapped.
void paintScrollingMoving (benchmark::State& state)
{
    Bench bench (scrolling, 200);
    // At 30 s the current line is the one tagged 29 s, and 33 s moves it to the next one at 32 s,
    // a one-line advance; the 100 ms advance puts the frame inside that movement.
    bench.at (30.0);
    ManualClock::advance (1000.0);
    bench.at (33.0);
    ManualClock::advance (100.0);

    for (auto _ : state)
    {
        juce::Graphics g (bench.image);
        bench.panel->paint (g);
    }
}
BENCHMARK (paintScrollingMoving)->Unit (benchmark::kMicrosecond);
} // namespace
