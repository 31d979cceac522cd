// Editors need an X display. When the test command has none (no DISPLAY, or one that does not
// answer for a while), this process starts a private Xvfb of its own before anything else touches
// X, and ends it when it exits; -noreset, or it would refuse connections each time this process's
// last one closed. XInitThreads comes first: a hosted editor's X calls come from more than one
// thread.
//
// Built with NEMBRA_OWN_POINTER, a process whose run has a display takes a private one all the
// same: a display has one pointer, and a test that moves it must not share it with the tests
// beside it (nor find their windows under it). Without a display given, that process starts none,
// and its tests skip as every other test that needs one does.
#include "framework/controls/tests/XDisplay.h"

#include <X11/Xlib.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace
{

// CTest's discovery only lists the tests: no display for that.
bool onlyListing()
{
    std::ifstream commandLine ("/proc/self/cmdline");
    const std::string arguments ((std::istreambuf_iterator<char> (commandLine)), std::istreambuf_iterator<char>());
    return arguments.find ("--gtest_list_tests") != std::string::npos;
}

// Never display 0: a process with no DISPLAY that initialises JUCE's GUI opens ":0.0" all the same
// (JUCE's default), so every test of a run by hand with no display would connect to a private
// server there, and Xlib ends such a process when the server goes away with the test that started it.
constexpr int firstPrivateDisplay = 1, lastPrivateDisplay = 200;

class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        XInitThreads();
#ifdef NEMBRA_OWN_POINTER
        if (onlyListing() || ! nembra_test::displayGiven())
            return;
#else
        if (onlyListing() || nembra_test::displayAnswers())
            return;
#endif

        // A number another server holds makes Xvfb leave at once, on its lock: the next one, then.
        for (int number = firstPrivateDisplay; number <= lastPrivateDisplay; ++number)
            if (startServerAt (number))
            {
                setenv ("DISPLAY", (":" + std::to_string (number)).c_str(), 1);
                setenv ("NEMBRA_OWN_DISPLAY", "1", 1);
                return;
            }
    }

    ~VirtualDisplay() { stopServer(); }

private:
    // True once an Xvfb serves this display number.
    bool startServerAt (int number)
    {
        int channel[2];
        if (pipe (channel) != 0)
            return false;
        server = fork();
        if (server == 0)
        {
            prctl (PR_SET_PDEATHSIG, SIGTERM); // never outlives the test, even when it crashes
            close (channel[0]);
            if (auto* quiet = std::fopen ("/dev/null", "w"))
            {
                dup2 (fileno (quiet), STDOUT_FILENO);
                dup2 (fileno (quiet), STDERR_FILENO);
            }
            const auto display = ":" + std::to_string (number), fd = std::to_string (channel[1]);
            execlp ("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24",
                    "-nolisten", "tcp", "-noreset", (char*) nullptr);
            _exit (127);
        }
        close (channel[1]);

        // Xvfb writes the number of the display it took, then a newline, once it serves.
        std::string written;
        pollfd waiting { channel[0], POLLIN, 0 };
        char c = 0;
        while (poll (&waiting, 1, 10000) > 0 && read (channel[0], &c, 1) == 1 && c != '\n')
            written += c;
        close (channel[0]);
        if (written == std::to_string (number))
            return true;
        stopServer();
        return false;
    }

    void stopServer()
    {
        if (server > 0)
        {
            kill (server, SIGTERM);
            waitpid (server, nullptr, 0);
        }
        server = -1;
    }

    pid_t server = -1;
};

const VirtualDisplay virtualDisplay;
} // namespace
