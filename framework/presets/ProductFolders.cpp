#include "framework/presets/ProductFolders.h"

namespace ProductFolders
{
namespace
{
// Set only by tests, before the instances that read it exist.
juce::File& commonDataFolderOverride()
{
    static juce::File folder;
    return folder;
}

juce::File productFolderIn (juce::File::SpecialLocationType base, const juce::String& productName)
{
    return juce::File::getSpecialLocation (base).getChildFile (companyName).getChildFile (productName);
}
} // namespace

juce::File settingsFolder (const juce::String& productName)
{
    return productFolderIn (juce::File::userApplicationDataDirectory, productName);
}

juce::File factoryPresetFolder (const juce::String& productName)
{
    const auto& overridden = commonDataFolderOverride();
    const auto product = overridden != juce::File()
                             ? overridden.getChildFile (companyName).getChildFile (productName)
                             : productFolderIn (juce::File::commonApplicationDataDirectory, productName);
    return product.getChildFile ("Factory Presets");
}

juce::File defaultUserPresetFolder (const juce::String& productName)
{
    return productFolderIn (juce::File::userDocumentsDirectory, productName).getChildFile ("User Presets");
}

void setCommonDataFolderForTests (const juce::File& folder)
{
    commonDataFolderOverride() = folder;
}
} // namespace ProductFolders
