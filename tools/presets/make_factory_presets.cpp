// Writes each product's factory presets from its table (products/<product>/presets/presets.json)
// through the product's own save path: the processor is built, its parameters are set to the
// table's values, and the preset manager writes the file, exactly as "Save as.." writes a user
// preset. So a shipped preset is byte for byte what the product itself would write.
//
//   make_factory_presets <repository root>            (re)write products/*/presets/*.xml
//   make_factory_presets <repository root> --check    write nothing; fail when a committed preset
//                                                     differs from what the product writes now
#include "framework/presets/PresetManager.h"
#include "framework/processor/tests/ScopedPrivateHome.h"
#include "products/chorus/NembraChorusAudioProcessor.h"
#include "products/compressor/NembraCompressorAudioProcessor.h"
#include "products/crusher/NembraCrusherAudioProcessor.h"
#include "products/delay/NembraDelayAudioProcessor.h"
#include "products/spindra/NembraSpindraAudioProcessor.h"

#include <cmath>
#include <functional>
#include <iostream>
#include <memory>

namespace
{
struct Product
{
    const char* folder; // products/<folder>
    std::function<std::unique_ptr<ProductProcessor>()> make;
};

template <typename Processor>
std::unique_ptr<ProductProcessor> make() { return std::make_unique<Processor>(); }

const Product products[] = {
    { "delay", make<NembraDelayAudioProcessor> },
    { "crusher", make<NembraCrusherAudioProcessor> },
    { "spindra", make<NembraSpindraAudioProcessor> },
    { "chorus", make<NembraChorusAudioProcessor> },
    { "compressor", make<NembraCompressorAudioProcessor> },
};

bool fail (const juce::String& text)
{
    std::cerr << text << std::endl;
    return false;
}

// One preset into `target`, from a fresh processor at its defaults.
bool writePreset (const Product& product, const juce::String& name, const juce::var& values, const juce::File& target)
{
    auto processor = product.make();
    if (auto* object = values.getDynamicObject())
    {
        for (const auto& property : object->getProperties())
        {
            const auto id = property.name.toString();
            auto* parameter = processor->parameters.getParameter (id);
            if (parameter == nullptr)
                return fail (juce::String (product.folder) + "/" + name + ": no parameter " + id);

            const auto wanted = (float) (double) property.value;
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (wanted));
            const auto held = parameter->convertFrom0to1 (parameter->getValue());
            if (std::abs (held - wanted) > 1.0e-4f * std::max (1.0f, std::abs (wanted)))
                return fail (juce::String (product.folder) + "/" + name + ": " + id + " cannot hold "
                             + juce::String (wanted) + " (it holds " + juce::String (held) + ")");
        }
    }

    PresetManager manager (*processor);
    manager.writePresetFile (target);
    return target.existsAsFile() || fail ("could not write " + target.getFullPathName());
}

bool sameBytes (const juce::File& a, const juce::File& b)
{
    juce::MemoryBlock x, y;
    return a.loadFileAsData (x) && b.loadFileAsData (y) && x == y;
}

bool runProduct (const Product& product, const juce::File& root, bool check, const juce::File& scratch)
{
    const auto folder = root.getChildFile ("products").getChildFile (product.folder).getChildFile ("presets");
    const auto table = juce::JSON::parse (folder.getChildFile ("presets.json"));
    const auto* presets = table.getProperty ("presets", {}).getArray();
    if (presets == nullptr)
        return fail (folder.getFullPathName() + "/presets.json: no \"presets\" list");

    bool ok = true;
    juce::StringArray expected;
    for (const auto& preset : *presets)
    {
        const auto name = preset.getProperty ("name", {}).toString();
        const auto fileName = juce::File::createLegalFileName (name) + ".xml";
        expected.add (fileName);
        const auto committed = folder.getChildFile (fileName);
        const auto target = check ? scratch.getChildFile (product.folder).getChildFile (fileName) : committed;
        target.getParentDirectory().createDirectory();

        if (! writePreset (product, name, preset.getProperty ("values", {}), target))
            ok = false;
        else if (check && ! sameBytes (target, committed))
            ok = fail (committed.getFullPathName() + " is not what the product writes now (run make_factory_presets)");
        else
            std::cout << (check ? "same: " : "wrote: ") << committed.getFullPathName() << std::endl;
    }

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.xml"))
        if (! expected.contains (file.getFileName()))
            ok = fail (file.getFullPathName() + " is in no table (remove it, or add it to presets.json)");
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: make_factory_presets <repository root> [--check]" << std::endl;
        return 2;
    }
    const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const bool check = argc > 2 && juce::String (argv[2]) == "--check";

    // A private home and an empty shared data folder: no settings, no installed default preset,
    // so every preset starts from the product's own defaults.
    const ScopedPrivateHome home ("nembra-presets", ScopedPrivateHome::Juce::started);

    bool ok = true;
    for (const auto& product : products)
        ok = runProduct (product, root, check, home.scratchFolder().getChildFile ("out")) && ok;
    return ok ? 0 : 1;
}
