#pragma once
// Waiting for what arrives later (an editor's timer, a host's queue, a repeat to the host, a delayed
// save) and checking it in one go. A check writes its expectations on a Look:
//
//   EXPECT_TRUE (nembra_test::eventually ([&] (nembra_test::Look& look)
//   {
//       look.equal (textNow ("Mode"), "CHORUS") << "the host shows";
//       look.that (chunkValues().at ("Mode") == 1.0) << "the plug-in plays " << chunkValues().at ("Mode");
//   }));
//
// It is called again and again, with the message loop running between calls, until every
// expectation of one call holds, or the patience runs out; the failure then names each expectation
// that did not hold on the last call. Whatever a test asserts on comes from inside the check (or is
// kept by it, from the call that held): a value read again after the wait could be a later one.
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <sstream>
#include <string>

namespace nembra_test
{
// Generous: a sanitizer build on a loaded machine is slow to deliver.
inline constexpr int eventualPatienceMs = 30000;

class Look
{
public:
    // One expectation; streams what it is about (and what was seen) into the failure text, which is
    // only written while the expectation fails.
    class Note
    {
    public:
        explicit Note (std::ostringstream* textToUse) : text (textToUse) {}

        template <typename T>
        Note& operator<< (const T& part)
        {
            if (text != nullptr)
                *text << part;
            return *this;
        }

    private:
        std::ostringstream* text;
    };

    Note that (bool holds) { return that (holds, {}); }

    template <typename Actual, typename Expected>
    Note equal (const Actual& actual, const Expected& expected)
    {
        return that (actual == expected, ::testing::PrintToString (actual) + ", expected " + ::testing::PrintToString (expected));
    }

    template <typename Actual, typename Expected, typename Tolerance>
    Note near (const Actual& actual, const Expected& expected, const Tolerance& tolerance)
    {
        const auto difference = actual < expected ? expected - actual : actual - expected;
        return that (difference <= tolerance, ::testing::PrintToString (actual) + ", expected " + ::testing::PrintToString (expected)
                                                  + " +- " + ::testing::PrintToString (tolerance));
    }

    bool allHeld() const { return failures.empty(); }

    // Each expectation that failed, on a line of its own: what it is about, then what was seen.
    std::string describe() const
    {
        std::string text;
        for (const auto& failure : failures)
        {
            const auto what = failure.what.str();
            text += "\n  " + (what.empty() ? std::string ("expected") : what) + (failure.seen.empty() ? "" : ": " + failure.seen);
        }
        return text;
    }

private:
    Note that (bool holds, std::string seen)
    {
        if (holds)
            return Note (nullptr);
        failures.emplace_back();
        failures.back().seen = std::move (seen);
        return Note (&failures.back().what);
    }

    struct Failure
    {
        std::ostringstream what;
        std::string seen;
    };
    std::deque<Failure> failures; // a Note keeps its own in place while more are added
};

// The check called until every expectation of one call holds (an assertion result naming each that
// failed on the last call, after the patience), the message loop running `stepMs` between calls.
inline ::testing::AssertionResult eventually (const std::function<void (Look&)>& check, int patienceMs = eventualPatienceMs,
                                              int stepMs = 5)
{
    const auto start = juce::Time::getMillisecondCounter();
    for (int calls = 1;; ++calls)
    {
        Look look;
        check (look);
        if (look.allHeld())
            return ::testing::AssertionSuccess();
        const auto waited = juce::Time::getMillisecondCounter() - start;
        if (waited >= (juce::uint32) patienceMs)
            return ::testing::AssertionFailure() << "still not so after " << waited << " ms (" << calls
                                                 << " looks); on the last:" << look.describe();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (stepMs);
    }
}
} // namespace nembra_test
