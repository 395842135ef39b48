/*
 * Benchmarks for the processor's audio block, the two lyric parsers and the state restore, run
 * through a reporter that adds two derived figures. Block cost is measured against a processor
 * that does nothing: one template drives both with the same buffer and an advancing play head.
 * Restore cost is split by timing the framework's XML reader on the same saved text twice, once
 * alone and once behind parseUntrustedXml. The difference between the two is then subtracted from
 * a full restore. The reporter looks up figures by benchmark function name, so renaming a
 * benchmark drops its derived line.
 */
#include "CantabelAudioProcessor.h"
#include "TestPlayHead.h"
#include "UntrustedXml.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

#include <unistd.h>

namespace
{
constexpr int blockSize = 512;

/** The least a pass-through effect can do: nothing at all. */
struct BarePassThrough final : juce::AudioProcessor
{
    // A stereo input and output, matching the two-channel buffer that runBlocks passes in.
    BarePassThrough()
        : AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    using AudioProcessor::processBlock;

    const juce::String getName() const override { return "Bare"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

template <typename Processor>
void runBlocks (benchmark::State& state)
{
    // The processor is built and prepared once, outside the timed loop, at 48 kHz with 512-sample
    // blocks.
    Processor processor;
    cantabel::test::TestPlayHead head;
    processor.setPlayHead (&head);
    processor.prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    // A fixed seed gives both processors the same noise. The buffer is filled once and processed
    // in place on every iteration.
    juce::Random random (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, random.nextFloat() - 0.5f);
    juce::MidiBuffer midi;

    double seconds = 0.0;
    for (auto _ : state)
    {
        // The play head reports playing, at a time that advances by one block per iteration: 512 /
        // 48000 ≈ 0.0107 s.
        head.set (true, seconds);
        seconds += blockSize / 48000.0;
        processor.processBlock (buffer, midi);
        // Keeps the call and its writes from being optimised away.
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }
}

// Both processors go through the same loop, so their times differ only by what processBlock does.
void BM_ProcessBlock_Cantabel (benchmark::State& state) { runBlocks<CantabelAudioProcessor> (state); }
void BM_ProcessBlock_BarePassThrough (benchmark::State& state) { runBlocks<BarePassThrough> (state); }
BENCHMARK (BM_ProcessBlock_Cantabel);
BENCHMARK (BM_ProcessBlock_BarePassThrough);

/** A song of the given length: timed lines, with an untimed line and a blank after every tenth. */
juce::String song (int lines)
{
    juce::MemoryOutputStream text; // grows geometrically, unlike a String
    for (int i = 0; i < lines; ++i)
    {
        text << juce::String::formatted ("[%02d:%02d.%02d] ", i / 60, i % 60, (i * 37) % 100)
             << "Lanterns over the harbour, the tide keeps count, line " << i << "\r\n";
        if (i % 10 == 9)
            text << "(chorus)\r\n\r\n";
    }
    return text.toString();
}

void BM_ParseTimedLines (benchmark::State& state)
{
    const auto text = song ((int) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (parseTimedLines (text));
    // Counts only the timed lines as items; the untimed and blank lines are left out.
    state.SetItemsProcessed (state.iterations() * state.range (0));
}

void BM_ParseDisplayText (benchmark::State& state)
{
    const auto text = song ((int) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (parseDisplayText (text));
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_ParseTimedLines)->Arg (5000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ParseDisplayText)->Arg (5000)->Unit (benchmark::kMillisecond);

/** The saved state of a song with the given number of lines. */
juce::MemoryBlock savedSong (int lines)
{
    CantabelAudioProcessor source;
    source.setLyricText (song (lines));
    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}

/** A project's restore of a 200-line song. */
void BM_RestoreState (benchmark::State& state)
{
    const auto block = savedSong (200);
    // One target is restored over and over, so each iteration replaces the state left by the
    // previous restore.
    CantabelAudioProcessor target;
    for (auto _ : state)
    {
        target.setStateInformation (block.getData(), (int) block.getSize());
        benchmark::DoNotOptimize (target.timedLines.data());
    }
    state.SetBytesProcessed (state.iterations() * (juce::int64) block.getSize());
}

/** The XML text of the same state read by the framework's reader, alone or behind the gate:
    the difference is what the gate adds to a restore. */
template <bool gated>
void readStateXml (benchmark::State& state)
{
    const auto block = savedSong (200);
    const auto* text = static_cast<const char*> (block.getData()) + 8;
    const auto length = block.getSize() - 9;
    for (auto _ : state)
        benchmark::DoNotOptimize (gated ? parseUntrustedXml (text, length)
                                        : juce::parseXML (juce::String::fromUTF8 (text, (int) length)));
}

void BM_ReadStateXml_Framework (benchmark::State& state) { readStateXml<false> (state); }
void BM_ReadStateXml_Gated (benchmark::State& state) { readStateXml<true> (state); }
BENCHMARK (BM_RestoreState)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ReadStateXml_Framework)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ReadStateXml_Gated)->Unit (benchmark::kMicrosecond);

/** The console report, plus the cost of the processor's block over the bare pass-through and
    of a restore over one without the XML gate. */
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    // Colours only on a terminal, as the library's own reporter does.
    RatioReporter() : ConsoleReporter (isatty (fileno (stdout)) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && ! run.error_occurred)
                realTimes[run.run_name.function_name] = run.GetAdjustedRealTime();
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto cantabel = realTimes.find ("BM_ProcessBlock_Cantabel");
        const auto bare = realTimes.find ("BM_ProcessBlock_BarePassThrough");
        // Printed only when both block benchmarks ran and the bare one took measurable time.
        if (cantabel != realTimes.end() && bare != realTimes.end() && bare->second > 0.0)
            GetOutputStream() << "processBlock ratio (Cantabel / bare pass-through): " << cantabel->second / bare->second
                      << std::endl;

        const auto restore = realTimes.find ("BM_RestoreState");
        const auto framework = realTimes.find ("BM_ReadStateXml_Framework");
        const auto gated = realTimes.find ("BM_ReadStateXml_Gated");
        if (restore != realTimes.end() && framework != realTimes.end() && gated != realTimes.end())
        {
            // For example, a 100 us restore with a 30 us gated read and a 20 us framework read
            // gives 90 us without the gate, a ratio of about 1.11.
            const auto without = restore->second - (gated->second - framework->second);
            GetOutputStream() << "restore of a 200-line song: " << restore->second << " us, without the XML gate "
                              << without << " us (ratio " << restore->second / without << ")" << std::endl;
        }
    }

private:
    std::map<std::string, double> realTimes; // each in its benchmark's unit
};
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    // The custom reporter replaces the default console one, so the ratio lines follow the usual
    // table.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
