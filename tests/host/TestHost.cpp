#include "tests/host/TestHost.h"

#include "framework/controls/tests/XDisplay.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/keysym.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <cstdlib>
#include <atomic>
#include <cstring>

namespace TestHost
{
namespace
{
// Xlib's default handler exits the process on the first error, and a bare X server without a
// window manager answers some of JUCE's property requests with BadAtom or BadWindow.
int ignoreXError (Display*, XErrorEvent*) { return 0; }

void installQuietXErrorHandler() { XSetErrorHandler (ignoreXError); }

juce::HostedAudioProcessorParameter* asHosted (const juce::AudioProcessorParameter* parameter)
{
    return dynamic_cast<juce::HostedAudioProcessorParameter*> (const_cast<juce::AudioProcessorParameter*> (parameter));
}

// The IDs JUCE's VST3 wrapper gives the parameters it adds of its own.
constexpr juce::uint32 wrapperBypassId = 0x62797073;          // 'byps'
constexpr juce::uint32 wrapperProgramId = 0x70727374;         // 'prst'
constexpr juce::uint32 wrapperMidiControllerIds = 0x6d636d00; // 16 channels of 130 controllers
constexpr juce::uint32 wrapperMidiControllerCount = 16 * 130;

bool isAddedByWrapper (juce::uint32 id)
{
    return id == wrapperBypassId || id == wrapperProgramId
        || (id >= wrapperMidiControllerIds && id < wrapperMidiControllerIds + wrapperMidiControllerCount);
}

// The plug-in's VST3 component, for what JUCE's hosting does not reach.
struct ComponentOf final : juce::ExtensionsVisitor
{
    void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
    Steinberg::Vst::IComponent* component = nullptr;
};

// The latency the plug-in's audio processor gives right now, as a host asks for it when the
// plug-in announces a change; -1 when the instance is no VST3 plug-in.
int latencyOfThePlugInItself (juce::AudioPluginInstance& instance)
{
    ComponentOf visitor;
    instance.getExtensions (visitor);
    auto* component = visitor.component;
    if (component == nullptr)
        return -1;
    Steinberg::Vst::IAudioProcessor* audioProcessor = nullptr;
    if (component->queryInterface (Steinberg::Vst::IAudioProcessor_iid, reinterpret_cast<void**> (&audioProcessor)) != Steinberg::kResultOk
        || audioProcessor == nullptr)
        return -1;
    const auto latency = (int) audioProcessor->getLatencySamples();
    audioProcessor->release();
    return latency;
}

// A component's window on the desktop as the X server has it, asked on a connection of its own
// (closed with it): what the test host reads stays apart from the plug-in's and JUCE's connections.
// No display while the component has no window or the server refuses.
struct PeerWindow
{
    explicit PeerWindow (const juce::Component& component)
    {
        if (auto* peer = component.getPeer())
            if ((display = XOpenDisplay (nullptr)) != nullptr)
                window = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    }

    ~PeerWindow()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Display* display = nullptr;
    Window window = 0;

    JUCE_DECLARE_NON_COPYABLE (PeerWindow)
};

// What JUCE's VST3 wrapper appends to the processor's own chunk in its component state.
constexpr const char* jucePrivateDataTag = "JUCEPrivateData";

juce::MemoryBlock stripJucePrivateData (const juce::MemoryBlock& component)
{
    const auto tagSize = std::strlen (jucePrivateDataTag);
    auto size = component.getSize();
    if (size < tagSize + 2 * sizeof (juce::int64))
        return component;

    const auto* bytes = static_cast<const char*> (component.getData());
    if (std::memcmp (bytes + size - tagSize, jucePrivateDataTag, tagSize) != 0)
        return component;

    juce::uint64 privateSize = 0;
    std::memcpy (&privateSize, bytes + size - tagSize - sizeof (juce::uint64), sizeof (privateSize));
    privateSize = juce::ByteOrder::swapIfBigEndian (privateSize);
    const auto tail = privateSize + tagSize + 2 * sizeof (juce::uint64);
    if (tail > size)
        return component;
    return { bytes, (size_t) (size - tail) };
}

// A read-only stream over a block, as a host hands a stored state to a component. It answers no
// interface query: the wrapper then reads it in pieces until it runs dry. Like every FUnknown it
// is never deleted through a base pointer, which has no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ReadStream : public Steinberg::IBStream
{
public:
    explicit ReadStream (const juce::MemoryBlock& dataToRead) : data (dataToRead) {}

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return (Steinberg::uint32) ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return (Steinberg::uint32) --references; } // on the stack

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override
    {
        const auto available = (Steinberg::int64) data.getSize() - position;
        const auto count = (Steinberg::int32) juce::jlimit<Steinberg::int64> (0, available, numBytes);
        std::memcpy (buffer, static_cast<const char*> (data.getData()) + position, (size_t) count);
        position += count;
        if (numBytesRead != nullptr)
            *numBytesRead = count;
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API write (void*, Steinberg::int32, Steinberg::int32*) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (Steinberg::int64) data.getSize();
        const auto target = base + pos;
        if (target < 0 || target > (Steinberg::int64) data.getSize())
            return Steinberg::kResultFalse;
        position = target;
        if (result != nullptr)
            *result = position;
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return Steinberg::kResultTrue;
    }

private:
    const juce::MemoryBlock& data;
    Steinberg::int64 position = 0;
    std::atomic<int> references { 1 };
};
#pragma GCC diagnostic pop
} // namespace

//==============================================================================
Session::Session()
{
    // Before any other Xlib call of the process, JUCE's and the hosted plug-ins' included.
    XInitThreads();
    installQuietXErrorHandler();
    juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

Session::~Session()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    juce.reset();
}

bool Session::hasDisplay()
{
    return nembra_test::displayAnswers();
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

//==============================================================================
const std::vector<Bundle>& builtBundles()
{
    struct Entry
    {
        const char* productName;
        const char* bundle;
    };
    static constexpr Entry entries[] = {
#include "BuiltBundles.inc"
        { nullptr, nullptr } };

    static const std::vector<Bundle> bundles = []
    {
        std::vector<Bundle> result;
        for (const auto& entry : entries)
            if (entry.productName != nullptr)
                result.push_back ({ entry.productName, juce::File (entry.bundle) });
        return result;
    }();
    return bundles;
}

juce::File bundleFor (const juce::String& productName)
{
    for (const auto& bundle : builtBundles())
        if (bundle.productName == productName)
            return bundle.bundle;
    return {};
}

juce::uint32 vst3ParamIdFor (const juce::String& parameterID)
{
    // JUCE hashes the string ID and clears the top bit (hosts that dislike negative IDs).
    return (juce::uint32) parameterID.hashCode() & 0x7fffffffu;
}

//==============================================================================
Plugin::Plugin (std::unique_ptr<juce::AudioPluginInstance> instanceToUse, juce::PluginDescription descriptionToUse)
    : plugin (std::move (instanceToUse)), pluginDescription (std::move (descriptionToUse))
{
    blockMidi.ensureSize (4096);
}

Plugin::~Plugin()
{
    if (plugin != nullptr)
    {
        plugin->releaseResources();
        plugin.reset();
    }
    pumpMessages (5);
}

std::unique_ptr<Plugin> Plugin::load (const juce::File& bundle, juce::String& error, double sampleRate, int blockSize)
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());

    if (! bundle.exists())
    {
        error = "no bundle at " + bundle.getFullPathName();
        return {};
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return {};
    }

    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        return {};

    return std::unique_ptr<Plugin> (new Plugin (std::move (instance), *found[0]));
}

//==============================================================================
ParameterInfo Plugin::info (const juce::AudioProcessorParameter& parameter) const
{
    ParameterInfo result;
    result.index = parameter.getParameterIndex();
    if (auto* hosted = asHosted (&parameter))
        result.vst3Id = (juce::uint32) hosted->getParameterID().getLargeIntValue();
    result.name = parameter.getName (1024);
    result.label = parameter.getLabel();
    result.defaultValue = parameter.getDefaultValue();
    result.defaultText = parameter.getText (result.defaultValue, 1024);
    result.numSteps = parameter.getNumSteps();
    result.automatable = parameter.isAutomatable();
    result.discrete = parameter.isDiscrete();
    result.addedByWrapper = isAddedByWrapper (result.vst3Id);
    return result;
}

std::vector<ParameterInfo> Plugin::allParameters() const
{
    std::vector<ParameterInfo> result;
    for (auto* parameter : plugin->getParameters())
        result.push_back (info (*parameter));
    return result;
}

std::vector<juce::AudioProcessorParameter*> Plugin::processorParameters() const
{
    std::vector<juce::AudioProcessorParameter*> result;
    for (auto* parameter : plugin->getParameters())
        if (auto* hosted = asHosted (parameter);
            hosted == nullptr || ! isAddedByWrapper ((juce::uint32) hosted->getParameterID().getLargeIntValue()))
            result.push_back (parameter);
    return result;
}

std::vector<ParameterInfo> Plugin::parameters() const
{
    std::vector<ParameterInfo> result;
    for (auto* parameter : processorParameters())
        result.push_back (info (*parameter));
    return result;
}

juce::AudioProcessorParameter* Plugin::parameter (const juce::String& idOrName) const
{
    const auto vst3Id = juce::String (vst3ParamIdFor (idOrName));
    for (auto* parameter : plugin->getParameters())
        if (auto* hosted = asHosted (parameter); hosted != nullptr && hosted->getParameterID() == vst3Id)
            return parameter;
    for (auto* parameter : plugin->getParameters())
        if (parameter->getName (1024) == idOrName)
            return parameter;
    return nullptr;
}

juce::String Plugin::textAt (juce::AudioProcessorParameter& parameter, float normalised) const
{
    return parameter.getText (normalised, 1024);
}

float Plugin::valueForText (juce::AudioProcessorParameter& parameter, const juce::String& text) const
{
    return parameter.getValueForText (text);
}

void Plugin::setNormalised (juce::AudioProcessorParameter& parameter, float normalised)
{
    parameter.setValueNotifyingHost (normalised);
}

//==============================================================================
void Plugin::prepare (double sampleRate, int blockSize)
{
    // As a DAW does: JUCE's host takes the rate over itself, and skips the plug-in's set-up when
    // the rate and block size it already holds are asked for again.
    plugin->prepareToPlay (sampleRate, blockSize);

    // JUCE's host reads the latency before the plug-in is activated (and prepared); a plug-in
    // that learns its latency in its prepareToPlay announces it with restartComponent, which
    // reaches the host on its message loop, as in a DAW. Run the loop until the host holds the
    // figure the plug-in gives (at once when nothing changed); one that never announces it
    // leaves the host with the old figure.
    // Generous: a sanitizer build on a loaded machine is slow to get there.
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    while (plugin->getLatencySamples() != latencyOfThePlugInItself (*plugin) && juce::Time::getMillisecondCounter() < deadline)
        pumpMessages (5);
}

void Plugin::release() { plugin->releaseResources(); }

void Plugin::setPlayHead (juce::AudioPlayHead* head) { plugin->setPlayHead (head); }

void Plugin::process (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    plugin->processBlock (audio, midi);
}

juce::AudioBuffer<float> Plugin::render (const juce::AudioBuffer<float>& input, int blockSize, const juce::MidiBuffer& midi)
{
    const int channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
    const int length = input.getNumSamples();
    juce::AudioBuffer<float> output (channels, length);
    juce::AudioBuffer<float> block (channels, blockSize);

    for (int start = 0; start < length; start += blockSize)
    {
        const int count = juce::jmin (blockSize, length - start);
        block.setSize (channels, count, false, false, true);
        block.clear();
        for (int channel = 0; channel < juce::jmin (channels, input.getNumChannels()); ++channel)
            block.copyFrom (channel, 0, input, channel, start, count);

        blockMidi.clear();
        for (const auto metadata : midi)
            if (metadata.samplePosition >= start && metadata.samplePosition < start + count)
                blockMidi.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition - start);

        plugin->processBlock (block, blockMidi);

        for (int channel = 0; channel < channels; ++channel)
            output.copyFrom (channel, start, block, channel, 0, count);
    }
    return output;
}

//==============================================================================
juce::MemoryBlock Plugin::getState()
{
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    return state;
}

void Plugin::setState (const juce::MemoryBlock& state)
{
    plugin->setStateInformation (state.getData(), (int) state.getSize());
}

juce::MemoryBlock Plugin::pluginChunk()
{
    const auto state = getState();
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    if (xml == nullptr)
        return {};

    auto* component = xml->getChildByName ("IComponent");
    if (component == nullptr)
        return {};

    juce::MemoryBlock data;
    if (! data.fromBase64Encoding (component->getAllSubText()))
        return {};
    return stripJucePrivateData (data);
}

void Plugin::setPluginChunk (const juce::MemoryBlock& chunk)
{
    // The host's own wrapping of a component state, with no controller state beside it.
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (chunk.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (state, wrapped);
    setState (wrapped);
}

bool Plugin::setPluginChunkOnThisThread (const juce::MemoryBlock& chunk)
{
    ComponentOf visitor;
    plugin->getExtensions (visitor);
    if (visitor.component == nullptr)
        return false;
    ReadStream stream (chunk);
    return visitor.component->setState (&stream) == Steinberg::kResultTrue;
}

//==============================================================================
std::vector<juce::String> Plugin::programNames()
{
    std::vector<juce::String> names;
    ComponentOf visitor;
    plugin->getExtensions (visitor);
    if (visitor.component == nullptr)
        return names;

    Steinberg::Vst::IUnitInfo* unitInfo = nullptr;
    if (visitor.component->queryInterface (Steinberg::Vst::IUnitInfo_iid, reinterpret_cast<void**> (&unitInfo)) != Steinberg::kResultOk
        || unitInfo == nullptr)
        return names;

    for (Steinberg::int32 list = 0; list < unitInfo->getProgramListCount(); ++list)
    {
        Steinberg::Vst::ProgramListInfo listInfo {};
        if (unitInfo->getProgramListInfo (list, listInfo) != Steinberg::kResultOk)
            continue;
        for (Steinberg::int32 program = 0; program < listInfo.programCount; ++program)
        {
            Steinberg::Vst::String128 name {};
            names.push_back (unitInfo->getProgramName (listInfo.id, program, name) == Steinberg::kResultOk
                                 ? juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name)))
                                 : juce::String ("<no name given>"));
        }
    }
    unitInfo->release();
    return names;
}

//==============================================================================
std::unique_ptr<HostedEditor> Plugin::openEditor()
{
    // XEmbed needs a display: without one, showing a hosted editor crashes inside JUCE.
    if (! Session::hasDisplay() || ! plugin->hasEditor())
        return {};

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    if (editor == nullptr)
        return {};
    return std::make_unique<HostedEditor> (std::move (editor));
}

//==============================================================================
HostedEditor::HostedEditor (std::unique_ptr<juce::AudioProcessorEditor> editor) : view (std::move (editor))
{
    view->setTopLeftPosition (0, 0);
    view->setOpaque (true);
    view->addToDesktop (0);

    // Tests run in parallel on one display, every window at the same place. Redirected, the
    // window and its children (the plug-in's view) draw into a pixmap of their own, which a grab
    // reads whatever lies on top of it on the screen. The redirection lasts as long as this
    // connection.
    if (auto* peer = view->getPeer())
        if (auto* display = XOpenDisplay (nullptr))
        {
            int eventBase = 0, errorBase = 0;
            if (XCompositeQueryExtension (display, &eventBase, &errorBase))
            {
                XCompositeRedirectWindow (display, (Window) (juce::pointer_sized_uint) peer->getNativeHandle(),
                                          CompositeRedirectAutomatic);
                XSync (display, False);
                offscreenDisplay = display;
            }
            else
            {
                XCloseDisplay (display);
            }
        }

    view->setVisible (true);
    // The plug-in's window arrives through its own X connection and message loop.
    waitForPluginWindow();
    // The plug-in's own JUCE may have put Xlib's default handler back while it set up its view.
    installQuietXErrorHandler();
}

HostedEditor::~HostedEditor()
{
    // JUCE's XEmbed host answers a client ConfigureNotify with an async call on its raw `this`:
    // let every such call run while the host window still exists, before and after hiding it.
    pumpMessages (100);
    view->setVisible (false);
    view->removeFromDesktop();
    pumpMessages (100);
    view.reset();
    if (offscreenDisplay != nullptr)
        XCloseDisplay (static_cast<Display*> (offscreenDisplay));
    pumpMessages (50);
    installQuietXErrorHandler();
}

void HostedEditor::setSize (int width, int height)
{
    view->setSize (width, height);
    waitForPluginWindow();
}

void HostedEditor::waitForPluginWindow()
{
    // The host window takes its size at once; the plug-in's window is resized by the plug-in's
    // X connection (and by JUCE's XEmbed host, on its own message loop).
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    auto followed = [this] { return pluginWindowBounds().getBottomRight() == view->getLocalBounds().getBottomRight(); };
    do
        pumpMessages (10);
    while (! followed() && juce::Time::getMillisecondCounter() < deadline);
}

namespace
{
// Our window, JUCE's XEmbed host window in it, the plug-in's window in that (0 while there is none).
Window pluginWindowIn (Display* display, Window hostWindow)
{
    auto firstChildOf = [display] (Window parent) -> Window
    {
        Window root = 0, parentOfParent = 0, first = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, parent, &root, &parentOfParent, &children, &count) != 0 && children != nullptr)
        {
            if (count > 0)
                first = children[0];
            XFree (children);
        }
        return first;
    };
    if (const auto embedding = firstChildOf (hostWindow))
        return firstChildOf (embedding);
    return 0;
}
} // namespace

juce::Rectangle<int> HostedEditor::pluginWindowBounds() const
{
    const PeerWindow host (*view);
    if (host.display == nullptr)
        return {};

    juce::Rectangle<int> result;
    if (const auto plugInWindow = pluginWindowIn (host.display, host.window))
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (host.display, plugInWindow, &attributes) != 0 && attributes.map_state == IsViewable)
            result = { attributes.x, attributes.y, attributes.width, attributes.height };
    }
    return result;
}

bool HostedEditor::sendMouse (Mouse what, juce::Point<int> at, bool controlHeld)
{
    const PeerWindow host (*view);
    if (host.display == nullptr)
        return false;
    auto* display = host.display;
    const auto target = pluginWindowIn (display, host.window);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (target == 0 || ! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
        return false;

    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates (display, target, DefaultRootWindow (display), at.x, at.y, &x, &y, &child);
    const auto control = XKeysymToKeycode (display, XK_Control_L);
    if (controlHeld)
        XTestFakeKeyEvent (display, control, True, CurrentTime);

    XTestFakeMotionEvent (display, DefaultScreen (display), x, y, CurrentTime);
    switch (what)
    {
        case Mouse::press: XTestFakeButtonEvent (display, Button1, True, CurrentTime); break;
        case Mouse::release: XTestFakeButtonEvent (display, Button1, False, CurrentTime); break;
        case Mouse::move: break;
        case Mouse::wheelUp:
        case Mouse::wheelDown:
        {
            const auto wheel = what == Mouse::wheelUp ? Button4 : Button5;
            XTestFakeButtonEvent (display, wheel, True, CurrentTime);
            XTestFakeButtonEvent (display, wheel, False, CurrentTime);
            break;
        }
    }

    if (controlHeld)
        XTestFakeKeyEvent (display, control, False, CurrentTime);
    XSync (display, False);
    return true;
}

void HostedEditor::pump (int milliseconds)
{
    pumpMessages (milliseconds);
}

juce::Image HostedEditor::grab()
{
    const PeerWindow host (*view);
    if (host.display == nullptr)
        return {};
    auto* display = host.display;
    const auto window = host.window;
    XSync (display, False);

    XWindowAttributes attributes {};
    juce::Image result;
    if (XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable)
    {
        if (auto* image = XGetImage (display, window, 0, 0, (unsigned int) attributes.width,
                                     (unsigned int) attributes.height, AllPlanes, ZPixmap))
        {
            // Each channel as the server packs it (TrueColor masks), scaled to 8 bits.
            auto channel = [] (unsigned long pixel, unsigned long mask)
            {
                if (mask == 0)
                    return (juce::uint8) 0;
                const int shift = juce::countNumberOfBits ((juce::uint32) ((mask & (~mask + 1)) - 1));
                const auto maximum = mask >> shift;
                return (juce::uint8) (((pixel & mask) >> shift) * 255 / maximum);
            };
            result = juce::Image (juce::Image::RGB, attributes.width, attributes.height, false);
            for (int y = 0; y < attributes.height; ++y)
                for (int x = 0; x < attributes.width; ++x)
                {
                    const auto pixel = XGetPixel (image, x, y);
                    result.setPixelAt (x, y, juce::Colour (channel (pixel, image->red_mask), channel (pixel, image->green_mask),
                                                           channel (pixel, image->blue_mask)));
                }
            XDestroyImage (image);
        }
    }
    return result;
}

//==============================================================================
juce::Image renderComponent (juce::Component& component, float scale)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

juce::File writeArtefact (const juce::Image& image, const juce::String& fileName)
{
    const auto* folderName = std::getenv ("NEMBRA_ARTEFACTS_DIR");
    const auto folder = folderName != nullptr ? juce::File (folderName)
                                              : juce::File::getSpecialLocation (juce::File::tempDirectory);
    folder.createDirectory();
    const auto file = folder.getChildFile (fileName);
    file.deleteFile();

    juce::PNGImageFormat png;
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
        return {};
    return file;
}
} // namespace TestHost
