#!/bin/sh
# Runs one test command with a fresh, private HOME and XDG folders, removed afterwards, so that
# no test ever reads or writes the real user's settings or presets. The maker's folder of data
# shared by all users (the factory presets an install put there, which every instance reads its
# default preset from) is hidden from the test as well, so that the suite gives the same results
# on a machine with the products installed as on one without.
set -u
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/nembra-test.XXXXXX") || exit 1
mkdir -p "$scratch/home/Documents" "$scratch/config" "$scratch/data" "$scratch/cache"
# With no display, none at all: JUCE opens ":0.0" when DISPLAY is unset, and Xlib ends the process
# when whatever serves it there (another run's Xvfb, a desktop) goes away. This name never opens,
# and the tests take it for no display (framework/controls/tests/XDisplay.h).
if [ -z "${DISPLAY:-}" ]; then
    DISPLAY="nembra-none:"
    export DISPLAY
fi

# The maker's folder where the products look for it (framework/presets/ProductFolders.cpp): JUCE's
# common application data folder, /opt on Linux, and the maker's name, CMake's NEMBRA_COMPANY.
company=$(sed -n 's/^set(NEMBRA_COMPANY "\([^"]*\)")$/\1/p' "$here/../cmake/Nembra.cmake")
installed=""
[ -n "$company" ] && [ -d "/opt/$company" ] && installed="/opt/$company"

# Hidden behind an empty folder of the scratch, in a mount namespace of the test's own (private
# propagation, unshare's default: nothing reaches the rest of the machine, and the mount ends with
# the test). Where namespaces are not permitted (no root, say) the test runs as before and sees
# the installed folder: no test needs it hidden.
hide=no
if [ -n "$installed" ] && mkdir "$scratch/company" && unshare --mount true 2>/dev/null; then
    hide=yes
fi

HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
XDG_CACHE_HOME="$scratch/cache" XDG_DOCUMENTS_DIR="$scratch/home/Documents"
export HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_DOCUMENTS_DIR

if [ $hide = yes ]; then
    unshare --mount sh -c 'mount --bind "$1" "$2" 2>/dev/null; shift 2; exec "$@"' \
        run_isolated.sh "$scratch/company" "$installed" "$@"
else
    "$@"
fi
status=$?
# A test that dies without a word (a signal, an exit from a library) still says how it ended.
[ $status -ne 0 ] && echo "run_isolated.sh: $1 ended with status $status" >&2
rm -rf "$scratch"
exit $status
