// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "EnvelopePicture.h"
#include "EnvelopeStrip.h"
#include "RingMirror.h"
#include "SelectionLayer.h"
#include "TakeMarkers.h"
#include "ViewHold.h"
#include "ViewLook.h"
#include "ViewWindow.h"

#include <cstdint>
#include <optional>

namespace quillomat
{

// The scrolling waveform: a window of the ring's recording drawn as a glowing envelope. It reads
// the window's copy of the ring and never the ring itself. One rectangle, the plot, is where the
// waveform is drawn and where the pointer is handled: pixel column x of the plot draws, and a
// press there means, the same samples. The view covers the plot and the glow that spills past
// its edges (from the window's top left corner, in the window's coordinates), and takes presses
// down to the plot's bottom edge. In the narrow margins beside and above the plot only the
// wheel, a double click and a middle-button drag do anything; below the plot the presses are
// the window's. Its parts: the selection layer (the selection, the pointer's gestures and their
// overlays) and the look (how the envelope is drawn, and its animations).
//
// The view window: window.length ring samples from window.start on, spread over the columns
// (each column covers the same whole number of samples). A live view ends at the newest sample;
// a held one stays where it was put. The selection is kept as ring indices, so it stays on its
// audio; its rectangles are worked out from them.
//
// Message thread only.
class WaveformView : public juce::Component,
                     public ViewHold::Listener,
                     private SelectionLayer::View
{
public:
    // What the view asks of the window around it: what its selection layer asks, and these.
    struct Host : SelectionLayer::Actions
    {
        // A zoom the view chose itself (wheel, double click).
        virtual void zoomedByView (float zoom) = 0;

        // A press on the mark of a recent take: its ring indices, first to last.
        virtual void takeMarkClicked (int first, int last) = 0;
    };

    // A recent take: ring indices of its first and last samples.
    struct TakeMark
    {
        int first = 0;
        int last = 0;
    };

    using Selection = SelectionLayer::Selection;

    // The view reads whether it is held, and asks for holds, through the window's ViewHold.
    WaveformView (const RingMirror&, ViewHold&, Host&);
    ~WaveformView() override;

    //==============================================================================
    // The view window.

    // A timer tick of a live view: the window over the newest audio, and the picture moved on by
    // whole columns behind it, with the columns that new audio reached drawn again.
    void followLiveAudio();

    // ViewHold::Listener: a view held from live keeps showing the span it showed, ending at the
    // copy's write position then; one let go of drops its selection.
    void viewHoldChanged (ViewHold::Mode before) override;

    // The zoom control moved: a live view keeps the newest audio at its right edge.
    void setZoom (float);

    // The samples a window spans at a zoom, for the copy as it is (ViewWindow::windowFor).
    int windowFor (float zoom) const noexcept;

    // The ring was emptied: the view starts from the top.
    void ringCleared();

    // The copy holds a new recording: what was selected in the old one is gone.
    void recordingReplaced();

    // The copy holds a recording the view is held on (a kept history): shown whole, nothing
    // selected.
    void showWholeRecording();

    // The copy filled in these positions of the recording's history.
    void historyFilled (juce::Range<std::int64_t> positions);

    // Places the view in a window of this size: its plot where the window's layout has it.
    void placeIn (juce::Rectangle<int> windowBounds);

    float getZoom() const noexcept { return window.zoom; }
    int getVisibleSamples() const noexcept { return window.length; }
    int getViewStart() const noexcept { return window.start; }
    int getFrozenViewStart() const noexcept { return frozenViewStart; }
    int getFrozenWritePosition() const noexcept { return frozenWritePosition; }
    bool isAutoFrozen() const noexcept { return hold.isAutomatic(); }
    bool isHeld() const noexcept { return hold.isHeld(); }
    bool isOnHistory() const noexcept { return hold.isOnHistory(); }

    // The ring index at the left edge of a window of windowLength samples.
    int windowStartFor (int windowLength) const;
    int ringIndex (std::int64_t index) const noexcept; // wrapped into the copy's ring

    //==============================================================================
    // The selection, kept by the selection layer.
    const Selection& getSelection() const noexcept { return selectionLayer.current(); }
    SelectionLayer& getSelectionLayer() noexcept { return selectionLayer; }
    const SelectionLayer& getSelectionLayer() const noexcept { return selectionLayer; }

    // Anything Esc would clear: a selection, a drag under way, or a hold the user did not make.
    bool hasAnythingToClear() const noexcept;

    // Playback Capture found a take: it is selected, and the view holds still with its end at
    // the right edge.
    void holdTake (int first, int last);

    // Drops the selection, and lets go of a hold the user did not make.
    void clearSelectionAndReleaseAutomaticHold();

    // Marks the recent takes, newest first, along the top of the plot where the window shows them.
    void showTakeMarks (const std::vector<TakeMark>&);
    const TakeMarkers& getTakeMarkers() const noexcept { return markers; }

    // A line at the top of the plot that says what the window cannot show (empty for none).
    void showNotice (const juce::String&);
    const juce::String& getNotice() const noexcept { return notice; }

    //==============================================================================
    // The look.

    void setChannelMode (ChannelMode);
    ChannelMode getChannelMode() const noexcept { return look.channelMode; }
    void setAmpScale (float);
    float getAmpScale() const noexcept { return look.ampScale; }
    void setShowGrid (bool);
    bool getShowGrid() const noexcept { return look.showGrid; }
    void setColour (juce::Colour);
    juce::Colour getColour() const noexcept { return look.colour; }

    // A timer tick: the freeze flash, the edge pulse, the glow and the level; and the columns of
    // the picture still to be drawn.
    void advanceAnimations (float inputLevel);
    int getFreezeFlashTicks() const noexcept { return look.getFreezeFlashTicks(); }

    // After a resize the picture for the new size waits until the size has settled.
    void settleResize();
    bool isSettlingResize() const noexcept { return resizePending; }

    // Works out the picture's columns anew and draws them all again.
    void redrawPicture();
    const EnvelopePicture::CachedWaveform& getPicture() const noexcept { return picture.getCache(); }

    // Whether every column shows as the picture has it (drawing may take a few paints).
    bool isPictureComplete() const noexcept { return ! strip.isVisible() || strip.isComplete(); }

    // Where the view paints every pixel itself, nothing under it showing: the strip, while shown.
    juce::Rectangle<int> getOpaqueArea() const noexcept { return strip.isVisible() ? strip.getBounds() : juce::Rectangle<int>(); }

    // How the envelope is drawn at this moment.
    EnvelopePicture::Look getLook() const;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    bool hitTest (int x, int y) override;

    // The pointer's gestures are the selection layer's; the wheel is the view window's.
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    // SelectionLayer::View
    juce::Rectangle<int> plotArea() const override { return plot(); }
    const ViewWindow& shownWindow() const override { return window; }
    int ringSamples() const override { return mirror.getTotalSamples(); }
    int recordedSamples() const override { return mirror.getValidSamples(); }
    bool snapsToGrid() const override { return look.showGrid; }
    bool panBy (int columns) override;
    void resetView() override;
    void overlaysChanged() override { repaint(); }
    void overlayAreaChanged (juce::Rectangle<int> area) override { repaint (area); }
    void showCursor (const juce::MouseCursor& cursor) override { setMouseCursor (cursor); }

    juce::Rectangle<int> plot() const noexcept;
    void updateLiveWindow();
    int pictureStart();
    bool showsEnvelope() const noexcept;
    void updatePicture();
    void movePicture();
    void repaintPictureEdges();
    void followLook();
    juce::Rectangle<int> stripArea() const noexcept;
    juce::Range<int> columnsShowing (int first, int last) const noexcept;
    void placeTakeMarks();
    void scrollHeldView (float deltaY);
    void zoomByWheel (float deltaY);
    void showWindowOf (int length);
    int samplesPerColumn() const noexcept;

    void paintLeftEnd (juce::Graphics&, const EnvelopePicture::Look&);

    const RingMirror& mirror;
    ViewHold& hold;
    Host& host;
    juce::Rectangle<int> windowArea; // the whole window, whose background the view paints past the plot

    // The view window.
    ViewWindow window;
    int frozenViewStart = 0;      // the left edge while held
    int frozenWritePosition = -1; // where the ring was written up to when the view was held
    int pictureStartIndex = 0;    // ring index at the picture's left edge
    int liveStepColumns = -1;     // samples per column of the last live picture, or -1 to start afresh

    SelectionLayer selectionLayer { *this, hold, host };
    juce::String notice;

    // The look and its animations.
    ViewLook look;
    int lastSeenValidSamples = 0;
    bool resizePending = false;
    juce::uint32 resizeTimeMs = 0;

    EnvelopePicture picture;
    EnvelopeStrip strip { picture };
    TakeMarkers markers;
    std::vector<TakeMark> takeMarks;  // newest first
    std::vector<TakeMark> shownMarks; // those the markers show, in their order

    ViewLook::Key drawnLook;           // what made every column look different when last drawn
    EnvelopePicture::Look drawingLook; // the look the picture was last asked to be drawn in
    juce::Image leftEndBackdrop;    // the window's background under the left end, at the screen's density

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformView)
};

} // namespace quillomat
