#pragma once

#include "tests/host/TestHost.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

// One TestHost::Session for the whole test executable, made on the main thread (which becomes
// JUCE's message thread) before the first test and closed after the last.
namespace TestHost
{
class SessionEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { session = std::make_unique<Session>(); }
    void TearDown() override { session.reset(); }

private:
    std::unique_ptr<Session> session;
};

inline ::testing::Environment* const sessionEnvironment = ::testing::AddGlobalTestEnvironment (new SessionEnvironment);

inline void PrintTo (const Bundle& bundle, std::ostream* out) { *out << bundle.productName; }

// Loads a bundle, failing the current test with the host's error text when it cannot.
inline std::unique_ptr<Plugin> loadOrFail (const juce::File& bundle)
{
    juce::String error;
    auto plugin = Plugin::load (bundle, error);
    EXPECT_NE (plugin, nullptr) << bundle.getFullPathName() << ": " << error;
    return plugin;
}
} // namespace TestHost
