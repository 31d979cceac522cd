#pragma once
// Whether a test process has the X display it was given. A test that needs one starts with
//   NEMBRA_NEEDS_X_DISPLAY();
// which skips it, with one message, when no display was given (no DISPLAY), and fails it when
// the one given does not answer: an X server that is starting, or busy, refuses a connection now
// and then, so it is asked again for a while before that counts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

// Xlib's own declarations, so that this header brings none of Xlib's macros into JUCE code.
extern "C"
{
struct _XDisplay;
struct _XDisplay* XOpenDisplay (const char*);
int XCloseDisplay (struct _XDisplay*);
}

namespace nembra_test
{
inline constexpr const char* noDisplayMessage = "no X display (DISPLAY is not set)";
inline constexpr int displayPatienceSeconds = 30;

// What tests/run_isolated.sh puts in DISPLAY when there is none: a name that never opens, so that
// nothing in the process (JUCE opens ":0.0" when DISPLAY is unset) reaches a server of another run.
inline constexpr const char* noDisplayName = "nembra-none:";

inline bool displayGiven()
{
    const auto* name = std::getenv ("DISPLAY");
    return name != nullptr && *name != '\0' && std::strcmp (name, noDisplayName) != 0;
}

// True once a connection opens; false at once without DISPLAY, or after the patience is spent.
inline bool displayAnswers (std::chrono::milliseconds patience = std::chrono::seconds (displayPatienceSeconds))
{
    if (! displayGiven())
        return false;

    const auto giveUp = std::chrono::steady_clock::now() + patience;
    for (;;)
    {
        if (auto* display = XOpenDisplay (nullptr))
        {
            XCloseDisplay (display);
            return true;
        }
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
}
} // namespace nembra_test

#define NEMBRA_NEEDS_X_DISPLAY()                                                                          \
    do                                                                                                    \
    {                                                                                                     \
        if (! nembra_test::displayGiven())                                                                \
            GTEST_SKIP() << nembra_test::noDisplayMessage;                                                \
        if (! nembra_test::displayAnswers())                                                              \
            FAIL() << "the X display " << std::getenv ("DISPLAY") << " did not answer for "              \
                   << nembra_test::displayPatienceSeconds << " s";                                        \
    } while (false)
