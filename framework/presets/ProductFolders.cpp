/*
 * Builds each product's folder paths as <base>/<company>/<product>, with the base taken from
 * JUCE's special locations: user application data for settings, documents for user presets, common
 * application data for factory presets. Only the factory folder's base can be redirected, through
 * a function-local static file that tests set. These functions only compute paths and create no
 * folders.
 */
#include "framework/presets/ProductFolders.h"

namespace ProductFolders
{
namespace
{
// The maker's name, the same text the plug-ins' factory carries (CMake's NEMBRA_COMPANY).
constexpr const char* companyName = NEMBRA_COMPANY_NAME;

// Set only by tests, before the instances that read it exist.
juce::File& commonDataFolderOverride()
{
    // A function-local static, so it is built on first use whichever caller reaches it first.
    static juce::File folder;
    return folder;
}

juce::File productFolderIn (const juce::File& base, const juce::String& productName)
{
    return base.getChildFile (companyName).getChildFile (productName);
}
} // namespace

juce::File settingsFolder (const juce::String& productName)
{
    return productFolderIn (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory), productName);
}

juce::File factoryPresetFolder (const juce::String& productName)
{
    const auto& overridden = commonDataFolderOverride();
    // A default-constructed juce::File is the empty path, so setting an empty file restores the
    // system folder.
    const auto base = overridden != juce::File() ? overridden
                                                 : juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
    return productFolderIn (base, productName).getChildFile ("Factory Presets");
}

juce::File defaultUserPresetFolder (const juce::String& productName)
{
    return productFolderIn (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory), productName)
        .getChildFile ("User Presets");
}

void setCommonDataFolderForTests (const juce::File& folder)
{
    commonDataFolderOverride() = folder;
}
} // namespace ProductFolders
