/*
 * Fixture for display-panel tests. makePanel builds a DisplayModeComponent on the shared
 * processor, gives it the look-and-feel and a size, then wraps it in a probe. at moves the
 * playhead and ticks the probe, and paint renders the whole panel into a new image that countInk,
 * brightest and band then measure by rectangle. makePanel must run before at or paint, because
 * both go through the panel and the probe it creates.
 */
#pragma once

#include "CantabelAudioProcessor.h"
#include "CantabelLookAndFeel.h"
#include "DisplayModeProbe.h"

#include <gtest/gtest.h>

#include <memory>

/** A processor with a song and a laid-out panel on it, painted into images on demand. */
class DisplayPanelTest : public ::testing::Test
{
protected:
    void makePanel (int width = 1080, int height = 800)
    {
        panel = std::make_unique<DisplayModeComponent> (processor);
        panel->setLookAndFeel (&lookAndFeel);
        panel->setSize (width, height);
        probe = std::make_unique<DisplayModeProbe> (*panel);
    }

    void TearDown() override
    {
        /* Tests that never call makePanel have no panel to detach. */
        if (panel != nullptr)
            panel->setLookAndFeel (nullptr);
    }

    /** One timed line per second from 1 s: "[00:01.00]Line 0", "[00:02.00]Line 1", ... */
    static juce::String numberedSong (int count, const juce::String& prefix = "Line ")
    {
        juce::String text;
        for (int i = 0; i < count; ++i)
            text << juce::String::formatted ("[%02d:%02d.00]", (i + 1) / 60, (i + 1) % 60) << prefix << i << "\n";
        return text;
    }

    void at (double seconds)
    {
        processor.positionSeconds = seconds;
        probe->tick();
    }

    juce::Image paint()
    {
        /* The true argument clears the image to transparent black, so pixels the panel does not
           paint stay zero. */
        juce::Image image (juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);
        juce::Graphics g (image);
        panel->paintEntireComponent (g, false);
        return image;
    }

    /** Pixels in the area that differ from the colour by more than a small tolerance. */
    static int countInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
    {
        int count = 0;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                /* Alpha is ignored, and only the summed channel differences count. Against
                   0x101830, a pixel with every channel 9 higher sums to 27 and counts as ink,
                   while one with only red 9 higher does not. */
                if (std::abs (c.getRed() - background.getRed()) + std::abs (c.getGreen() - background.getGreen())
                        + std::abs (c.getBlue() - background.getBlue()) > 24)
                    ++count;
            }
        return count;
    }

    /** The brightest red value in the area (the lyric colours here are greys). */
    static int brightest (const juce::Image& image, juce::Rectangle<int> area)
    {
        int best = 0;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                best = juce::jmax (best, (int) image.getPixelAt (x, y).getRed());
        return best;
    }

    static juce::Rectangle<int> band (int top, int bottom, int left = 80, int right = 1080)
    {
        /* Takes edges, not a size: band (583, 635, 0) covers x 0 to 1080 and y 583 to 635, a
           height of 52. */
        return { left, top, right - left, bottom - top };
    }

    ManualClock clock;
    CantabelAudioProcessor processor;
    CantabelLookAndFeel lookAndFeel;
    std::unique_ptr<DisplayModeComponent> panel;
    std::unique_ptr<DisplayModeProbe> probe;
};
