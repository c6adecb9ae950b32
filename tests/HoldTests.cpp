// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// The view's hold has one owner, and every way into and out of it goes through it: each
// transition, from the state it starts in, leaves the mode, the picture, the selection, the
// ring's recording and the Freeze button telling the same story.

#include "EditorSupport.h"

#include <functional>

using namespace quillomat;
using namespace quillomat::test;

namespace
{
using Mode = ViewHold::Mode;

class Hold : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        playHead.playing = false;
        prepare (48000.0);
        processor->getEngine().getSettings().setZoomFactor (64.0f); // a window of 90,000 samples
        open();
        feedWhileTicking (200'000, constant (quietest)); // recorded, and too quiet to start a take
    }

    static constexpr float quietest = 1.0e-4f;

    void pressFreeze() { click (button ("freeze")); }
    void dragASelection() { Mouse (*editor).drag (atColumn (100), atColumn (300)); }
    void pressEscape() { editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); }
    void pressRefresh() { control<juce::DrawableButton> ("refresh").onClick(); }

    // The transport plays a loud second and stops: Playback Capture completes a take.
    void playATake()
    {
        playHead.playing = true;
        feedWhileTicking (48'000, constant (0.5f));
        playHead.playing = false;
        feed (512, constant (quietest));
        tick();
    }

    void startTheTransport()
    {
        playHead.playing = true;
        feed (512, constant (0.5f));
        tick();
    }

    // Resizes and lets the new size settle.
    void resizeAndSettle()
    {
        editor->setSize (1000, 500);
        juce::Thread::sleep (220);
        tick();
    }

    struct Outcome
    {
        Mode mode;
        bool selected;
        bool records; // the ring records what plays (through a hold only while the transport plays)
    };

    // What the window shows and does once the transition is over.
    void expectWindowShows (const char* name, Outcome expected)
    {
        SCOPED_TRACE (name);
        const bool held = expected.mode != Mode::live;
        EXPECT_EQ (editor->getViewHold().getMode(), expected.mode);
        EXPECT_EQ (processor->getEngine().getTakes().isFrozen(), held) << "the engine follows the hold";
        EXPECT_EQ (view().isHeld(), held);
        EXPECT_EQ (view().getSelection().exists, expected.selected);
        EXPECT_EQ (button ("freeze").getToggleState(), held);
        EXPECT_EQ (button ("freeze").getButtonText(), held ? "Resume" : "Freeze");

        // Quiet audio: a live view moves on to it, to end at the newest sample; a held one stays.
        const auto written = processor->getEngine().getRing().getWrittenSamples();
        const int start = view().getViewStart();
        feedWhileTicking (8192, constant (quietest));
        EXPECT_EQ (processor->getEngine().getRing().getWrittenSamples() > written, expected.records) << "the ring records";

        if (held)
            EXPECT_EQ (view().getViewStart(), start) << "the picture stays";
        else
            EXPECT_EQ ((view().getViewStart() + view().getVisibleSamples()) % ringSize(), writePosition()) << "the picture follows";
    }
};

TEST_F (Hold, EveryTransitionLeavesTheWindowTellingOneStory)
{
    struct Case
    {
        const char* name;
        std::function<void()> from; // brings the window to where the transition starts
        std::function<void()> transition;
        Outcome outcome;
    };

    const auto live = [] {};
    const auto heldByUser = [this] { pressFreeze(); };
    const auto heldBySelection = [this] { dragASelection(); };
    const auto heldOnTake = [this] { playATake(); };

    // A transport take is recorded through the user's hold; the other holds record nothing here.
    const Case cases[] = {
        { "Freeze on a live view", live, [this] { pressFreeze(); }, { Mode::byUser, false, false } },
        { "a click on a live view", live, [this] { Mouse (*editor).click (atColumn (400)); }, { Mode::byUser, false, false } },
        { "a selection dragged on a live view", live, [this] { dragASelection(); }, { Mode::bySelection, true, false } },
        { "a selection dragged on a held view", heldByUser, [this] { dragASelection(); }, { Mode::byUser, true, false } },
        { "a take stops a live view", live, [this] { playATake(); }, { Mode::onTake, true, false } },
        { "a take replaces a selection's hold", heldBySelection, [this] { playATake(); }, { Mode::onTake, true, false } },
        { "the transport starts on a take", heldOnTake, [this] { startTheTransport(); }, { Mode::live, false, true } },
        { "the transport starts on a selection", heldBySelection, [this] { startTheTransport(); }, { Mode::live, false, true } },
        { "the transport starts on the user's hold", heldByUser, [this] { startTheTransport(); }, { Mode::byUser, false, true } },
        { "Esc on a take", heldOnTake, [this] { pressEscape(); }, { Mode::live, false, true } },
        { "Esc on a selection", heldBySelection, [this] { pressEscape(); }, { Mode::live, false, true } },
        { "Esc on the user's hold", heldByUser, [this] { view().getSelectionLayer().select (10, 20); pressEscape(); }, { Mode::byUser, false, false } },
        { "Resume on a take", heldOnTake, [this] { pressFreeze(); }, { Mode::live, false, true } },
        { "Resume on the user's hold", heldByUser, [this] { pressFreeze(); }, { Mode::live, false, true } },
        { "a click on a selection's hold", heldBySelection, [this] { Mouse (*editor).click (atColumn (600)); }, { Mode::live, false, true } },
        { "a double click on a take", heldOnTake, [this] { Mouse (*editor).click (atColumn (600), 2); }, { Mode::live, false, true } },
        { "Refresh on a take", heldOnTake, [this] { pressRefresh(); }, { Mode::live, false, true } },
        { "Refresh on the user's hold", heldByUser, [this] { pressRefresh(); }, { Mode::live, false, true } },
        { "Playback Capture switched on a take", heldOnTake, [this] { click (button ("playbackCapture")); }, { Mode::live, false, true } },
        { "a resize on a take", heldOnTake, [this] { resizeAndSettle(); }, { Mode::onTake, true, false } },
        { "a resize on a selection", heldBySelection, [this] { resizeAndSettle(); }, { Mode::bySelection, true, false } },
    };

    for (const auto& c : cases)
    {
        restart();
        SetUp();
        c.from();
        c.transition();
        expectWindowShows (c.name, c.outcome);
    }
}
}
