#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace cantabel::test
{

/** A host transport whose answer the test sets; it also notes whether denormals were
    flushed while the processor asked it. */
class TestPlayHead final : public juce::AudioPlayHead
{
public:
    /** No position at all. */
    void clear() noexcept { position = {}; }

    /** A position with the playing flag and, when given, a time. */
    void set (bool playing, std::optional<double> seconds) noexcept
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        if (seconds.has_value())
            info.setTimeInSeconds (*seconds);
        position = info;
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        ++queries;
        denormalsDisabledWhenAsked = juce::FloatVectorOperations::areDenormalsDisabled();
        return position;
    }

    mutable int queries = 0;
    mutable bool denormalsDisabledWhenAsked = false;

private:
    juce::Optional<PositionInfo> position;
};

} // namespace cantabel::test
