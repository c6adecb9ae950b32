// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "SleekLookAndFeel.h"
#include "WaveformEnvelope.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QuillomatAudioProcessor;

// The plug-in window: the scrolling waveform of the ring with its toolbar, the preferences
// panel and the REAPER tip. It lives on the message thread only. A 60 Hz timer copies the
// newest audio into the window's own mirror of the ring (and, a stretch per tick, what the
// ring held before the window opened), moves the live view, runs the animations and reacts
// to Playback Capture's takes; paint draws from the mirror and never touches the ring.
class QuillomatAudioProcessorEditor : public juce::AudioProcessorEditor,
                                      public juce::DragAndDropContainer,
                                      public juce::Timer
{
public:
    static constexpr int minWidth = 600, minHeight = 300, maxWidth = 2400, maxHeight = 1350;

    explicit QuillomatAudioProcessorEditor (QuillomatAudioProcessor&);
    ~QuillomatAudioProcessorEditor() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void timerCallback() override;

    // Switches between the live view and a view held still.
    void setFrozen (bool frozen);

    // The preferences panel: the window less a sixth of its size on each side.
    juce::Rectangle<int> getPreferencesPanelBounds() const;
    void showLogoMenu();

    // Where the waveform sits and how ring indices map onto it.
    juce::Rectangle<int> getWaveformBounds() const;
    std::int64_t normalizeToBuffer (std::int64_t index) const;
    int getVisualStartIndexWithOffset (int windowLength) const;
    static int SnapPixelToGrid (int x, int width, int divisions);

    // The selection's drawn rectangles, worked out again from its ring indices and the view.
    void updateSelectionPixelGeometry();
    void clearSelection();

    // Writes the selection, in the chosen channel mode, to a new WAV file in the temporary
    // folder; true only when the whole file was written and checked.
    bool exportSelectionToWav();
    bool writeSelectionToWav (const juce::AudioBuffer<float>& audio);
    juce::File getLastExportFile() const { return lastExportFile; }

    // Playback Capture: selects and holds a take that has just ended; and lets go of it.
    bool handlePlaybackCaptureOnStop();
    void clearSelectionAndUnfreezeIfAuto();

    // The tip shown once per instance when the host is REAPER.
    class ReaperHintToast : public juce::Component
    {
    public:
        ~ReaperHintToast() override;
        void paint (juce::Graphics&) override;

        int remainingTicks = 0;
    };

    // What paint draws of the envelope, kept until something changes the picture.
    struct CachedWaveform
    {
        float builtZoom = -1.0f;
        int builtTotalSamples = 0;
        int builtVisibleSamples = 0;
        std::vector<float> topEdge;
        std::vector<float> bottomEdge;
        bool valid = false;
    };

private:
    friend struct EditorInspector;

    // The timer's rate, and how many of its ticks the animations last.
    static constexpr int timerHz = 60;
    static constexpr int freezeFlashLength = 12;
    static constexpr int edgePulseLength = 12;
    static constexpr int reaperHintTicks = 600;

    void buildControls();
    void buildPreferencesControls();
    void buildRefreshButton();
    void pollSnapshot();
    quillomat::StereoSource mirrorChannels() const;
    void fillInHistory();
    void invalidateCacheIfAudioMoved();
    void updateLiveView();
    void tickReaperHint();
    void tickAnimations();
    void tickCaptureEvents();
    void settleResize();
    void setPreferencesVisible (bool shouldBeVisible);
    void dropSelectionAndPreview();
    bool selectionHitTest (juce::Point<int>) const;
    bool waveformAreaContains (juce::Point<int>) const;
    bool rebuildWaveformCacheIfNeeded();
    bool viewIsHeld() const;
    void updatePreviewFromMouse (const juce::MouseEvent&);
    void commitSelection();
    void resetView();
    void panStep (juce::Point<int> pointer);
    void scrollHeldView (float deltaY);
    bool dragOutSelection();
    // Fills the first count samples of a chunk with the file's frames from offset on.
    using ChunkSource = std::function<bool (juce::AudioBuffer<float>& chunk, int offset, int count)>;
    bool writeWavFile (int sourceChannels, int outputChannels, int frames, const ChunkSource& readChunk);
    static void applyExportMode (juce::AudioBuffer<float>& chunk, int count, int channels, int mode);
    void buildEnvelopeShape();
    void invalidateWaveformCache() noexcept { cachedWaveform.valid = false; }

    void onPlaybackCaptureToggled();
    void onZoomChanged();
    void onRefresh();

    void paintBackground (juce::Graphics&);
    void paintBackdrop (juce::Graphics&) const;
    juce::Path makeEnvelopePath() const;
    void paintEnvelope (juce::Graphics&) const;
    void paintChannelModeBand (juce::Graphics&) const;
    void paintGrid (juce::Graphics&) const;
    void paintOverlays (juce::Graphics&) const;
    void paintLogo (juce::Graphics&) const;
    void paintWaitingScreen (juce::Graphics&) const;
    void paintPreferencesPanel (juce::Graphics&) const;

    QuillomatAudioProcessor& processor;

    // The window's copy of the ring, as of the last successful poll.
    juce::AudioBuffer<float> mirrorBuffer;
    int mirrorValidSamples = 0;
    int mirrorTotalSamples = 0;
    int mirrorNumChannels = 0;
    int mirrorWritePosition = 0;
    quillomat::WaveformSummary mirrorSummary;
    int historyToFill = 0; // samples recorded before the mirror was shaped, not copied yet
    int historyEnd = 0;    // the ring index just above the next stretch of them

    juce::TextButton freezeButton;
    juce::Slider zoomSlider;
    juce::ToggleButton gridToggle;
    juce::DrawableButton refreshButton { "Refresh", juce::DrawableButton::ImageFitted };
    juce::TextButton midButton, sideButton, stereoButton;
    juce::TextButton playbackCaptureButton;
    bool captureToggleOn = true;
    juce::Slider ampSlider;
    float ampScale = 1.0f;

    ReaperHintToast reaperHint;
    std::unique_ptr<juce::Drawable> logo;
    juce::Rectangle<int> logoBounds;
    bool preferencesVisible = false;

    bool isPanning = false;
    juce::Point<int> lastPanPosition;

    std::vector<float> columnTop, columnBottom, scratchTop, scratchBottom;
    CachedWaveform cachedWaveform;
    juce::Image backgroundImage;

    // The envelope's outline and its glow's stroked outlines, as last built.
    struct EnvelopeShape
    {
        float builtAmpScale = -1.0f;
        juce::Rectangle<int> builtPlot;
        juce::Path envelope;
        juce::Path glow[3];
    };
    EnvelopeShape envelopeShape;

    std::unique_ptr<SleekLookAndFeel> sleekLookAndFeel;
    juce::Colour waveformColour;
    juce::Colour baseWaveformColour { 0xff66ccff };
    juce::Slider hueSlider;
    juce::Label hueLabel;
    juce::Label bufferLengthLabel;
    juce::ComboBox bufferLengthBox;
    int channelMode = quillomat::channelModeStereo;
    float zoomFactor = 1.0f;
    bool showGrid = false;
    int frozenViewStart = 0;
    int lastEditorWidth = 900, lastEditorHeight = 420;
    int cacheWritePosition = -1, cacheValidSamples = -1;
    bool autoFrozen = false;
    int frozenWritePosition = -1;

    bool isSelecting = false, hasSelection = false, selectionWraps = false, exportDragArmed = false;
    std::int64_t selectionStartSample = -1, selectionEndSample = -1;
    int selectionPixelX = 0, selectionPixelWidth = 0, selectionWrapPixelX = 0, selectionWrapPixelWidth = 0;

    bool resizePending = false;
    juce::uint32 resizeTimeMs = 0;

    juce::Point<int> dragAnchor;
    bool clickPending = false, previewVisible = false;
    int previewPixelX = 0, previewPixelWidth = 0;

    int freezeFlashTicks = 0;
    int edgePulseTicks = 0, edgePulseX = -1;
    float smoothedLevel = 0.0f;
    float pulsePhase = 0.0f;
    float staleness = 1.0f;
    int lastSeenValidSamples = 0;
    juce::File lastExportFile;
    int visibleSamples = 0;
    int viewStartIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillomatAudioProcessorEditor)
};
