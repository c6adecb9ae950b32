// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.

#include "Fuzz.h"
#include "Loading.h"

#include "support/FuzzRun.h"

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

namespace quillomat::host
{
namespace
{
using namespace quillomat::support;

class BundleTarget : public FuzzTarget
{
public:
    BundleTarget (const juce::String& path, juce::String& error) : bundlePath (path)
    {
        plugin = loadPlugin (bundlePath, error);
    }

    bool isLoaded() const { return plugin != nullptr; }

    void restoreState (const juce::MemoryBlock& state) override
    {
        // The stream only reads from the block; the component reads through its IBStream.
        Steinberg::MemoryStream stream (const_cast<void*> (state.getData()), (Steinberg::TSize) state.getSize());
        component().setState (&stream);
    }

    void startAfresh() override
    {
        // The new instance comes before the old one goes, so the bundle stays loaded.
        juce::String error;
        auto next = loadPlugin (bundlePath, error);

        if (next != nullptr)
            plugin = std::move (next);
    }

    juce::MemoryBlock savedState() override
    {
        Steinberg::MemoryStream stream;

        if (component().getState (&stream) != Steinberg::kResultOk)
            return {};

        return { stream.getData(), (size_t) stream.getSize() };
    }

    void process (juce::AudioBuffer<float>& block) override
    {
        juce::MidiBuffer midi;
        plugin->instance->processBlock (block, midi);
    }

    // The file the first instance wrote in the private home.
    juce::File preferencesFile() override
    {
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        const auto found = home.findChildFiles (juce::File::findFiles, true, "Quillomat.settings");
        return found.isEmpty() ? home.getChildFile ("Quillomat.settings") : found.getFirst();
    }

private:
    Steinberg::Vst::IComponent& component()
    {
        struct Finder : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { found = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* found = nullptr;
        };

        Finder finder;
        plugin->instance->getExtensions (finder);
        jassert (finder.found != nullptr);
        return *finder.found;
    }

    const juce::String bundlePath;
    std::unique_ptr<LoadedPlugin> plugin;
};
} // namespace

void runFuzz (const juce::String& bundlePath, double seconds, std::uint64_t seed, Report& report)
{
    report.heading ("Fuzzing the bundle's state and preferences (seed " + juce::String ((juce::int64) seed) + ", "
                    + juce::String (seconds) + " s)");

    juce::String error;
    BundleTarget target (bundlePath, error);

    if (! target.isLoaded())
    {
        report.check (false, "load " + bundlePath + ": " + error);
        return;
    }

    const auto preferences = target.preferencesFile();
    report.check (preferences.existsAsFile(), "the first instance wrote its preferences at " + preferences.getFullPathName());

    // New instances cost the host far more than states do.
    FuzzRun run (target, seed, 64);
    const auto outcome = run.run (hostileVst3States (target.savedState()), seconds);
    report.check (reportFuzz ("quillomat-host fuzz", outcome), "every input left the settings in range and the audio bit-identical");
}

} // namespace quillomat::host
