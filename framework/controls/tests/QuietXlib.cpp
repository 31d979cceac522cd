// This test process puts windows and pop-up menus on a bare X server, as a console host would:
// Xlib's thread support must come before any other Xlib call of the process, and without a window
// manager some of JUCE's property requests fail with BadAtom, which Xlib's default handler answers
// by exiting. JUCE arranges neither for a process that is not a JUCE application.
#include <X11/Xlib.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*) { return 0; }

const bool xlibReady = []
{
    XInitThreads();
    XSetErrorHandler (ignoreXError);
    return true;
}();
} // namespace
