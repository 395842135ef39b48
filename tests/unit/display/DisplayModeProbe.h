/*
 * Gives tests direct access to a DisplayModeComponent's private fonts, layout boxes, line indices,
 * teleprompter rows and footer controls, and lets them run the panel's timer callback by hand.
 * ManualClock installs, for its lifetime, overrides for the high-resolution counter and the
 * panel's local-time source, both reading static fields a test changes between ticks; its
 * destructor restores the real sources. A test that holds a ManualClock, changes nowMs or
 * localTimeValue and then calls tick() sees the panel react to exactly those values.
 */
#pragma once

#include "Clock.h"
#include "DisplayModeComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Reaches the panel's private state for tests and benchmarks: the tick is driven directly. */
struct DisplayModeProbe
{
    explicit DisplayModeProbe (DisplayModeComponent& c) : panel (c) {}

    /* Calls timerCallback directly, so a tick is synchronous and does not need the timer running. */
    void tick() { panel.timerCallback(); }
    bool timerRunning() const { return panel.isTimerRunning(); }

    const juce::String& currentLine() const { return panel.currentLineText; }
    juce::String nextLine() const { return panel.nextLineLabel.getText(); }
    const juce::Label& nextLabel() const { return panel.nextLineLabel; }
    const juce::Font& mainFont() const { return panel.mainLineFont; }
    const juce::Font& clockFont() const { return panel.clockFont; }
    const juce::Font& teleprompterFont() const { return panel.teleprompterFont; }
    juce::Rectangle<int> mainLineBox() const { return panel.mainLineBox; }
    juce::Rectangle<int> displayArea() const { return panel.displayArea; }
    juce::Rectangle<int> footerArea() const { return panel.footerArea; }

    int previousIndex() const { return panel.previousLineIndex; }
    int currentIndex() const { return panel.currentLineIndex; }
    double scrollStartMs() const { return panel.scrollStartMs; }
    bool hasLineIndex() const { return panel.hasLineIndex; }

    const juce::StringArray& rows() const { return panel.teleprompterRows; }
    float teleprompterScroll() const { return panel.teleprompterScroll; }
    const juce::String& clockText() const { return panel.currentClockText; }

    juce::ToggleButton& hold() { return panel.holdToggle; }
    juce::ToggleButton& proportional() { return panel.proportionalTextToggle; }
    juce::Label& styleLabel() { return panel.styleLabel; }
    juce::ComboBox& styleBox() { return panel.styleBox; }
    juce::ToggleButton& clock() { return panel.clockToggle; }

    DisplayModeComponent& panel;
};

/** The high-resolution counter and the local time under a test's control. */
struct ManualClock
{
    ManualClock()
    {
        /* Starts the counter at 1,000,000 ms and the local time at 19:05, which the clock shows as
           07:05 pm. */
        nowMs = 1000000.0;
        localTimeValue = juce::Time (2026, 11, 15, 19, 5, 0, 0, true);
        /* The lambdas capture nothing and read the static fields, so advance() and assignments to
           localTimeValue show on the next read. */
        cantabel::Clock::setOverrides (nullptr, [] () noexcept { return nowMs; });
        DisplayModeComponent::localTime = [] { return localTimeValue; };
    }

    ~ManualClock()
    {
        cantabel::Clock::setOverrides (nullptr, nullptr);
        DisplayModeComponent::localTime = &juce::Time::getCurrentTime;
    }

    static void advance (double ms) { nowMs += ms; }

    static inline double nowMs = 0.0;
    static inline juce::Time localTimeValue;
};
