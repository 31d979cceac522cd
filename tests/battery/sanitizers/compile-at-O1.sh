#!/bin/sh
# Compiler launcher of the sanitizer builds. JUCE's recommended flags put -O3 on every target of a
# non-Debug build, after ours; the last -O wins, so -O1 goes last: well enough optimised for the
# sanitizers, and the build takes less than half the time (JUCE's modules under ASan+UBSan).
exec "$@" -O1
