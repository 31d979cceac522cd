#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// A small VST3 host for the host-level tests: it loads a built bundle through
// juce::VST3PluginFormat, exactly as a DAW does, and drives it. GoogleTest executables include
// tests/host/HostTestSession.h (one Session for the run, a private home, loadOrFail) and are
// declared in CMake with nembra_add_host_test (<target> SOURCES ... LABELS ...), which builds the
// plug-ins first. A product's tests derive their fixture from TestHost::ProductThroughHost
// (tests/host/ProductThroughHost.h); the checks they share are in tests/host/ProductChecks.h.
//
//   TestHost::Session session;          one per test process, made on the thread that stays the
//                                       message thread (normally main): JUCE's GUI initialiser,
//                                       XInitThreads and a quiet X error handler.
//   TestHost::builtBundles()            every plug-in this build makes, { productName, bundle },
//                                       generated from the build (a new product joins by itself).
//   TestHost::bundleFor ("Nembra Delay")
//
//   auto plugin = TestHost::Plugin::load (bundle, error);    nullptr and error text on failure
//   plugin->parameters()                ParameterInfo of the processor's own parameters, in host order
//   plugin->allParameters()             ... and what JUCE's wrapper adds: its bypass switch and the
//                                       2080 hidden parameters that carry MIDI controllers
//   plugin->processorParameters()       the same parameters themselves
//   plugin->parameter ("Time")          by the processor's string ID (mapped to the VST3 ID the
//                                       wrapper derives from it) or by display name
//   plugin->textAt (p, normalised)      the plug-in's own text for a normalised value
//   plugin->valueForText (p, "5000")    the plug-in's parse, normalised
//   plugin->setNormalised (p, v)        a host edit; reaches the processor with the next process call,
//                                       and its edit controller when messages run (getState flushes);
//                                       p's getValue is the host's copy: it does not follow changes the
//                                       plug-in makes itself (MIDI learn), its state chunk does
//
//   plugin->prepare (sampleRate, block) message thread; runs the message loop until JUCE's host has
//                                       taken a new latency the plug-in announced (restartComponent)
//   plugin->process (audio, midi)       any one thread at a time (the "audio thread")
//   plugin->render (input, block, midi) block by block through process; returns the output
//   plugin->setPlayHead (&head)         tempo and position the plug-in sees
//
//   plugin->getState() / setState()     the host's chunk (what a DAW stores in its project)
//   plugin->pluginChunk()               the processor's own getStateInformation bytes, unwrapped
//   plugin->setPluginChunk (bytes)      hands those bytes to the processor's setStateInformation
//   plugin->setPluginChunkOnThisThread (bytes)
//                                       the same straight into the plug-in's component on the calling
//                                       thread, without the lock JUCE's host takes of its own message
//                                       thread: as a DAW that restores projects on a worker thread
//
//   plugin->instance()                  the juce::AudioPluginInstance: latency, tail (after prepare:
//                                       VST3 counts it in samples), buses, programs, MIDI flags
//   plugin->programNames()              the names the plug-in lists in its VST3 program lists, as
//                                       Steinberg's validator and hosts with a program menu read them
//                                       (JUCE's host reads them only beside a program-change parameter,
//                                       which JUCE's wrapper adds only for more than one program)
//
//   auto editor = plugin->openEditor(); nullptr when there is no display or no editor; the editor
//                                       sits in a window of its own on the desktop (destroy it before
//                                       its plug-in)
//   editor->setSize (w, h)              the host's resize; returns once the plug-in's X window follows
//   editor->pump (ms)                   runs the message loop (the plug-in's view paints)
//   editor->sendMouse (Mouse::press, at)  the display's pointer at a point of the editor: moved,
//                                       pressed, released, wheeled, as a user's mouse (XTest)
//   editor->grab()                      the window's pixels from the X server (the plug-in's own X
//                                       child window included), also while other windows cover it;
//                                       createComponentSnapshot cannot see it
//   TestHost::grabUntil (*editor, check)  (tests/host/ProductChecks.h) grabs until every
//                                       expectation of the check holds on one grab (the plug-in has
//                                       painted what the test waits for), within a generous bound
//   TestHost::renderComponent (c)       an in-process component painted into an image
//   TestHost::writeArtefact (image, n)  PNG into NEMBRA_ARTEFACTS_DIR (returns the file)
namespace TestHost
{
class Session
{
public:
    Session();
    ~Session();

    // True when the X display given (DISPLAY) opens, asked again for a while when it refuses
    // (nembra_test::displayAnswers); false at once without DISPLAY. Editors need one.
    static bool hasDisplay();

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

// Runs the message loop of the calling (message) thread for a while.
void pumpMessages (int milliseconds);

struct Bundle
{
    juce::String productName;
    juce::File bundle;
};

const std::vector<Bundle>& builtBundles();
juce::File bundleFor (const juce::String& productName);

// The VST3 parameter ID JUCE's wrapper gives a processor parameter of this string ID.
juce::uint32 vst3ParamIdFor (const juce::String& parameterID);

struct ParameterInfo
{
    int index = -1;
    juce::uint32 vst3Id = 0;
    juce::String name, label;
    float defaultValue = 0.0f; // normalised
    juce::String defaultText;
    int numSteps = 0;
    bool automatable = false;
    bool discrete = false;
    bool addedByWrapper = false; // JUCE's bypass, program or MIDI-controller parameters
};

class HostedEditor;

class Plugin
{
public:
    static std::unique_ptr<Plugin> load (const juce::File& bundle, juce::String& error,
                                         double sampleRate = 44100.0, int blockSize = 512);
    ~Plugin();

    juce::AudioPluginInstance& instance() noexcept { return *plugin; }
    const juce::PluginDescription& description() const noexcept { return pluginDescription; }

    //==============================================================================
    std::vector<ParameterInfo> parameters() const;
    std::vector<ParameterInfo> allParameters() const;
    std::vector<juce::AudioProcessorParameter*> processorParameters() const; // those of parameters()
    juce::AudioProcessorParameter* parameter (const juce::String& idOrName) const;
    ParameterInfo info (const juce::AudioProcessorParameter& parameter) const;

    juce::String textAt (juce::AudioProcessorParameter& parameter, float normalised) const;
    float valueForText (juce::AudioProcessorParameter& parameter, const juce::String& text) const;
    void setNormalised (juce::AudioProcessorParameter& parameter, float normalised);
    float getNormalised (juce::AudioProcessorParameter& parameter) const { return parameter.getValue(); }

    //==============================================================================
    void prepare (double sampleRate, int blockSize);
    void release();
    void setPlayHead (juce::AudioPlayHead* head);
    void process (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi);
    // Splits input (and midi, by sample position) into blocks; channels beyond the input's are zero.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int blockSize,
                                     const juce::MidiBuffer& midi = {});

    //==============================================================================
    juce::MemoryBlock getState();
    void setState (const juce::MemoryBlock& state);
    juce::MemoryBlock pluginChunk();
    void setPluginChunk (const juce::MemoryBlock& chunk);
    // True when the plug-in's component took the state.
    bool setPluginChunkOnThisThread (const juce::MemoryBlock& chunk);

    //==============================================================================
    std::vector<juce::String> programNames();

    //==============================================================================
    std::unique_ptr<HostedEditor> openEditor();

private:
    Plugin (std::unique_ptr<juce::AudioPluginInstance>, juce::PluginDescription);

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::PluginDescription pluginDescription;
    juce::MidiBuffer blockMidi;
};

// The plug-in's editor in a top-level window of its own, as a DAW shows it.
class HostedEditor
{
public:
    explicit HostedEditor (std::unique_ptr<juce::AudioProcessorEditor> editor);
    ~HostedEditor();

    juce::AudioProcessorEditor& editor() noexcept { return *view; }
    juce::Rectangle<int> bounds() const { return view->getBounds(); }
    // The host's resize (through the plug-in's constraints, as a DAW asks); returns once the
    // plug-in's own X window has the size the host window took.
    void setSize (int width, int height);
    void pump (int milliseconds);
    juce::Image grab();
    // The size of the plug-in's own X window inside the host window, as the X server has it
    // (empty while there is none).
    juce::Rectangle<int> pluginWindowBounds() const;

    // The display's real pointer at a point of the editor, moved, pressed and released through the
    // X server's test extension, as a user's mouse would (the plug-in reads the events on its own
    // connection, while the message loop runs). A press or a release moves the pointer there
    // first; a move with the button down is a drag; the wheel turns one notch. With controlHeld,
    // the Control key is down meanwhile. False when there was no window or no test extension.
    // A display has one pointer: tests that use it run on a display of their own (tests/pointer).
    enum class Mouse
    {
        move,
        press,
        release,
        wheelUp,
        wheelDown
    };
    bool sendMouse (Mouse what, juce::Point<int> at, bool controlHeld = false);

private:
    void waitForPluginWindow();

    std::unique_ptr<juce::AudioProcessorEditor> view;
    // Our own X connection that keeps the window drawn off-screen (see the constructor).
    void* offscreenDisplay = nullptr;
};

juce::Image renderComponent (juce::Component& component, float scale = 1.0f);
juce::File writeArtefact (const juce::Image& image, const juce::String& fileName);
} // namespace TestHost
