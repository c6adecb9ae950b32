// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include "BinaryData.h"
#include "ui/WindowLayout.h"

using namespace quillomat;

QuillomatAudioProcessorEditor::QuillomatAudioProcessorEditor (QuillomatAudioProcessor& p)
    : AudioProcessorEditor (&p), processor (p), engine (p.getEngine()),
      sleekLookAndFeel (std::make_unique<SleekLookAndFeel>())
{
    // Who hears of a change of hold, in this order: the export that reads the copy stops, the
    // copy catches up, the view holds what it showed, a kept history left is forgotten, the
    // Freeze button shows it.
    hold.addListener (&takeFiles);
    hold.addListener (&follower);
    hold.addListener (&waveformView);
    hold.addListener (&recovery);
    hold.addListener (this);

    // Opening the window always switches Playback Capture on and resumes the live view.
    engine.getTakes().setEnabled (true);
    toolbar.showCaptureOn (true);
    hold.release();
    wireToolbar();
    wireRecovery();

    sleekLookAndFeel->refreshIcon = juce::Drawable::createFromImageData (
        BinaryData::refresh_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24_svg,
        (size_t) BinaryData::refresh_24dp_1F1F1F_FILL0_wght400_GRAD0_opsz24_svgSize);

    if (const auto* icon = sleekLookAndFeel->refreshIcon.get())
        toolbar.setRefreshIcon (*icon);

    backdrop.onLogoPressed = [this] { showPreferences(); };
    backdrop.coveredArea = [this] { return backdrop.getLocalArea (&waveformView, waveformView.getOpaqueArea()); };
    preferences.onCloseRequested = [this] { setPreferencesVisible (false); };
    takeFiles.onDragOut = [this] (const juce::File& file)
    {
        // Only a window on the screen can start the system's drag.
        if (getPeer() != nullptr)
            performExternalDragDropOfFiles ({ file.getFullPathName() }, false, this);
    };

    // From the bottom: the background, the waveform and the bar over a history it shows, the
    // preferences and the histories' list over them, the controls over all, the news of a
    // session that ended unexpectedly, the tip and the status line.
    addAndMakeVisible (backdrop);
    addAndMakeVisible (waveformView);
    addChildComponent (historyBar);
    addChildComponent (preferences);
    addChildComponent (recoveryPanel);
    addAndMakeVisible (toolbar);
    addChildComponent (recoveryNotice);
    addChildComponent (reaperHint);
    addChildComponent (status);

    setWantsKeyboardFocus (true);
    setLookAndFeel (sleekLookAndFeel.get());
    startTimerHz (60);

    // The first paint already has data.
    mirror.catchUp (engine.getRing());
    mirror.fillHistory (engine.getRing());

    const auto size = engine.getSettings().get();
    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    setSize (size.editorWidth, size.editorHeight);
}

QuillomatAudioProcessorEditor::~QuillomatAudioProcessorEditor()
{
    engine.getSettings().setEditorSize (lastEditorWidth, lastEditorHeight);

    // With no window to show what is held, the ring records every block again; the next window
    // opens live.
    hold.release();

    hold.removeListener (this);
    hold.removeListener (&recovery);
    hold.removeListener (&waveformView);
    hold.removeListener (&follower);
    hold.removeListener (&takeFiles);
    setLookAndFeel (nullptr);
}

void QuillomatAudioProcessorEditor::wireToolbar()
{
    toolbar.onFreezeClicked = [this] (bool frozen)
    {
        if (frozen)
            hold.holdByUser();
        else
            hold.release();
    };

    toolbar.onCaptureClicked = [this] (bool on) { switchCapture (on); };
    toolbar.onRefreshClicked = [this] { refresh(); };
}

// The kept histories: the news of any that ended unexpectedly, once per process; the list, from
// the news, the preferences or the bar over a history shown; the way back to live.
void QuillomatAudioProcessorEditor::wireRecovery()
{
    recovery.refresh();

    if (recovery.takeNewEndings())
        recoveryNotice.show();

    recoveryNotice.onShowRequested = [this] { showKeptHistories(); };
    preferences.onKeptHistoriesRequested = [this]
    {
        setPreferencesVisible (false);
        showKeptHistories();
    };
    historyBar.onListRequested = [this] { showKeptHistories(); };
    historyBar.onBackToLive = [this] { recovery.backToLive(); };

    recoveryPanel.onCloseRequested = [this] { recoveryPanel.setVisible (false); };
    recoveryPanel.onOpen = [this] (const juce::String& id)
    {
        if (recovery.open (id))
            recoveryPanel.setVisible (false);
    };
    recoveryPanel.onDelete = [this] (const juce::String& id)
    {
        recovery.remove (id);
        listKeptHistories();
        recoveryPanel.chooseRow (-1); // a second press deletes nothing until a row is chosen
    };
}

void QuillomatAudioProcessorEditor::showKeptHistories()
{
    recoveryNotice.setVisible (false);
    recovery.refresh();
    listKeptHistories();
    recoveryPanel.setVisible (true);
}

void QuillomatAudioProcessorEditor::listKeptHistories()
{
    std::vector<RecoveryPanel::Row> rows;

    for (const auto& entry : recovery.getEntries())
        rows.push_back ({ entry.id, describeHistory (entry), entry.status != history::Entry::Status::unreadable });

    recoveryPanel.showRows (std::move (rows), recovery.getFolder().getFullPathName());
}

void QuillomatAudioProcessorEditor::viewHoldChanged (ViewHold::Mode)
{
    toolbar.showFrozen (hold.isHeld());
}

void QuillomatAudioProcessorEditor::switchCapture (bool on)
{
    engine.getTakes().setEnabled (on);
    hold.release();
    waveformView.getSelectionLayer().clear();
    waveformView.redrawPicture();
}

void QuillomatAudioProcessorEditor::refresh()
{
    hold.release();
    engine.clear();
    waveformView.ringCleared();
}

//==============================================================================
juce::Rectangle<int> QuillomatAudioProcessorEditor::getPreferencesPanelBounds() const
{
    return layout::preferencesPanel (getLocalBounds()).box;
}

juce::Rectangle<int> QuillomatAudioProcessorEditor::getWaveformBounds() const
{
    return layout::waveform (getLocalBounds());
}

void QuillomatAudioProcessorEditor::showPreferences()
{
    setPreferencesVisible (true);
}

void QuillomatAudioProcessorEditor::setPreferencesVisible (bool shouldBeVisible)
{
    if (shouldBeVisible)
        preferences.showGrid (waveformView.getShowGrid());

    preferences.setVisible (shouldBeVisible);
}

void QuillomatAudioProcessorEditor::resized()
{
    const auto window = getLocalBounds();
    backdrop.setBounds (window);
    waveformView.placeIn (window);
    preferences.setBounds (window);
    recoveryPanel.setBounds (window);
    recoveryNotice.setBounds (layout::recoveryNotice (window));
    historyBar.setBounds (layout::historyBar (window));
    toolbar.setBounds (window);
    reaperHint.setBounds (layout::reaperHint (window));
    status.setBounds (layout::statusToast (window));

    lastEditorWidth = getWidth();
    lastEditorHeight = getHeight();
}

bool QuillomatAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Ctrl+S and Ctrl+C act on a selection; without one they are the host's.
    if (key.getModifiers() == juce::ModifierKeys::commandModifier && waveformView.getSelection().exists)
    {
        const auto letter = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());

        if (letter == 'S' || letter == 'C')
        {
            takeFiles.actOnSelection (letter == 'S' ? TakeFiles::Action::save : TakeFiles::Action::copyPath);
            return true;
        }
    }

    if (key != juce::KeyPress::escapeKey)
        return false;

    if (preferences.isVisible())
    {
        setPreferencesVisible (false);
        return true;
    }

    if (recoveryPanel.isVisible())
    {
        recoveryPanel.setVisible (false);
        return true;
    }

    if (waveformView.hasAnythingToClear())
    {
        waveformView.clearSelectionAndReleaseAutomaticHold();
        return true;
    }

    return false;
}

//==============================================================================
void QuillomatAudioProcessorEditor::zoomedByView (float zoom) { settingsBinding.zoomedByView (zoom); }
bool QuillomatAudioProcessorEditor::dragOutSelection() { return takeFiles.dragOutSelection(); }
bool QuillomatAudioProcessorEditor::dragOutWhenWritten() { return takeFiles.dragOutWhenWritten(); }

void QuillomatAudioProcessorEditor::selectionMenuRequested (juce::Point<int> inView)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return; // no screen to show a menu on

    const auto at = localPointToGlobal (inView + waveformView.getPosition());
    juce::Component::SafePointer<QuillomatAudioProcessorEditor> editor (this);

    TakeFiles::selectionMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea ({ at.x, at.y, 1, 1 }),
                                              [editor] (int chosen)
                                              {
                                                  if (editor != nullptr && chosen > 0)
                                                      editor->takeFiles.actOnSelection ((TakeFiles::Action) chosen);
                                              });
}

void QuillomatAudioProcessorEditor::takeMarkClicked (int first, int last)
{
    if (! takeFiles.isWriting()) // the copy stays as it is while an export reads it
        follower.holdTakeOf (first, last);
}

//==============================================================================
void QuillomatAudioProcessorEditor::timerCallback()
{
    engine.getSettings().deliverPendingChanges(); // a state a host restored on its own thread
    recovery.tick();
    follower.followTheRing();
    tickReaperHint();
    waveformView.advanceAnimations (engine.getRing().getLevel());
    follower.followCaptureEvents();
    takeFiles.tick();
    follower.markRecentTakes();
    settingsBinding.tick();
    status.tick();
    waveformView.settleResize();
    waveformView.showNotice (follower.describeRecording (processor.isAudioInputOpen()));
    historyBar.showHistory (recovery.getShown() != nullptr ? describeHistory (*recovery.getShown()) : juce::String());
    backdrop.showLogo (waveformView.getVisibleSamples() > 0 || ! processor.isAudioInputOpen());
}

void QuillomatAudioProcessorEditor::tickReaperHint()
{
    // While the preferences are open a requested tip waits for them to close.
    if (! preferences.isVisible() && processor.consumeReaperHintRequest())
        reaperHint.show();

    reaperHint.tick();
}
