#include "CantabelLookAndFeel.h"
#include "EditTestSupport.h"

#include <benchmark/benchmark.h>

namespace
{
juce::String song (int lines)
{
    juce::String text;
    for (int i = 0; i < lines; ++i)
    {
        const auto cs = 200 + i * 110; // under 100 minutes: every line keeps a valid tag
        text << juce::String::formatted ("[%02d:%02d.%02d]", cs / 6000, (cs / 100) % 60, cs % 100)
             << "Lanterns over the harbour, verse " << i << "\n";
    }
    return text;
}

// One key into a 5,000-line text, timed until the processor holds the re-parsed lines: the
// key, the editor's change message through the message loop, setLyricText and the parse.
// Keys alternate between a letter and Backspace so that the text keeps its size.
void typeOneCharacter (benchmark::State& state)
{
    edittest::PanelFixture f (song ((int) state.range (0)), 600, 500);
    f.probe->setEditable (true);
    auto& editor = f.probe->editor();
    editor.setCaretPosition (editor.getTotalNumChars() / 2);

    bool letter = true;
    for (auto _ : state)
    {
        const auto revision = f.processor.stateRevision.load();
        editor.keyPressed (letter ? juce::KeyPress ('k', 0, 'k') : juce::KeyPress (juce::KeyPress::backspaceKey));
        if (! edittest::runLoopUntil ([&] { return f.processor.stateRevision.load() != revision; }))
        {
            state.SkipWithError ("the key never reached the processor");
            break;
        }
        letter = ! letter;
    }

    state.counters["lines"] = (double) f.processor.timedLines.size();
}
BENCHMARK (typeOneCharacter)->Arg (5000)->Unit (benchmark::kMillisecond);
} // namespace
