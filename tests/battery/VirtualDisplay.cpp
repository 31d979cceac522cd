// Editors need an X display. When the test command has none (no DISPLAY, or one that does not
// answer for a while), this process starts a private Xvfb of its own before anything else touches
// X, and ends it when it exits; -noreset, or it would refuse connections each time this process's
// last one closed. XInitThreads comes first: a hosted editor's X calls come from more than one
// thread.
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

class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        XInitThreads();
        if (onlyListing() || nembra_test::displayAnswers())
            return;

        int channel[2];
        if (pipe (channel) != 0)
            return;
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
            const auto fd = std::to_string (channel[1]);
            execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                    "-noreset", (char*) nullptr);
            _exit (127);
        }
        close (channel[1]);

        // Xvfb writes the number of the display it took, then a newline, once it serves.
        std::string number;
        pollfd waiting { channel[0], POLLIN, 0 };
        char c = 0;
        while (poll (&waiting, 1, 10000) > 0 && read (channel[0], &c, 1) == 1 && c != '\n')
            number += c;
        close (channel[0]);
        if (! number.empty())
            setenv ("DISPLAY", (":" + number).c_str(), 1);
    }

    ~VirtualDisplay()
    {
        if (server > 0)
        {
            kill (server, SIGTERM);
            waitpid (server, nullptr, 0);
        }
    }

private:
    pid_t server = -1;
};

const VirtualDisplay virtualDisplay;
} // namespace
