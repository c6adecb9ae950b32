// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// Using a window as its user would: finding its controls by their component IDs, clicking
// them, and a mouse whose presses, drags and wheel turns land where JUCE would deliver them.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>

namespace quillomat::support
{

// The component with this ID anywhere inside root.
inline juce::Component* findComponent (juce::Component& root, const juce::String& id)
{
    if (root.getComponentID() == id)
        return &root;

    for (auto* child : root.getChildren())
        if (auto* found = findComponent (*child, id))
            return found;

    return nullptr;
}

template <typename ComponentType>
ComponentType& find (juce::Component& root, const juce::String& id)
{
    if (auto* found = dynamic_cast<ComponentType*> (findComponent (root, id)))
        return *found;

    throw std::runtime_error (("no component " + id).toStdString());
}

// A click on a button that toggles, as a user's click delivers it: the new state, then onClick.
inline void click (juce::Button& button)
{
    button.setToggleState (! button.getToggleState(), juce::sendNotificationSync);
}

// A press on a button that does not toggle: its onClick, unless it is disabled or hidden in
// its window, where a user could not press it.
inline void press (juce::Button& button)
{
    for (auto* c = static_cast<juce::Component*> (&button); c->getParentComponent() != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return;

    if (button.isEnabled() && button.onClick)
        button.onClick();
}

// A mouse over a window. Each press goes to the component JUCE's hit testing finds under the
// point; its drags and its release follow it there, in that component's coordinates.
class Mouse
{
public:
    explicit Mouse (juce::Component& w) : window (w) {}

    void down (juce::Point<int> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
    {
        target = componentAt (p);
        downAt = p;
        buttons = mods;
        clickCount = clicks;
        target->mouseDown (event (p, buttons));
    }

    void dragTo (juce::Point<int> p) { target->mouseDrag (event (p, buttons)); }
    void up (juce::Point<int> p) { target->mouseUp (event (p, buttons)); }

    void click (juce::Point<int> p, int clicks = 1)
    {
        down (p, juce::ModifierKeys::leftButtonModifier, clicks);
        up (p);
    }

    // Press, move there in steps, release.
    void drag (juce::Point<int> from, juce::Point<int> to, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        down (from, mods);

        for (int step = 1; step <= 4; ++step)
            dragTo (from + (to - from) * step / 4);

        up (to);
    }

    void wheel (juce::Point<int> p, float deltaY, juce::ModifierKeys mods = {})
    {
        target = componentAt (p);
        downAt = p;
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        target->mouseWheelMove (event (p, mods), details);
    }

private:
    // The topmost child under the point that takes presses there, as JUCE finds it, or the
    // window itself (which a host, not a test, puts on the screen).
    juce::Component* componentAt (juce::Point<int> p) const
    {
        for (int i = window.getNumChildComponents(); --i >= 0;)
        {
            auto* child = window.getChildComponent (i);

            if (auto* found = child->getComponentAt (child->getLocalPoint (&window, p)))
                return found;
        }

        return &window;
    }

    juce::MouseEvent event (juce::Point<int> inWindow, juce::ModifierKeys mods) const
    {
        const auto now = juce::Time::getCurrentTime();
        const auto at = target->getLocalPoint (&window, inWindow).toFloat();
        const auto pressedAt = target->getLocalPoint (&window, downAt).toFloat();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 target, target, now, pressedAt, now, clickCount, inWindow != downAt);
    }

    juce::Component& window;
    juce::Component* target = nullptr;
    juce::Point<int> downAt;
    juce::ModifierKeys buttons;
    int clickCount = 1;
};

} // namespace quillomat::support
