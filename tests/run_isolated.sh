#!/bin/sh
# Runs one test command with a fresh, private HOME and XDG folders, removed afterwards, so that
# no test ever reads or writes the real user's settings or presets.
set -u
scratch=$(mktemp -d "${TMPDIR:-/tmp}/nembra-test.XXXXXX") || exit 1
mkdir -p "$scratch/home/Documents" "$scratch/config" "$scratch/data" "$scratch/cache"
# With no display, none at all: JUCE opens ":0.0" when DISPLAY is unset, and Xlib ends the process
# when whatever serves it there (another run's Xvfb, a desktop) goes away. This name never opens,
# and the tests take it for no display (framework/controls/tests/XDisplay.h).
if [ -z "${DISPLAY:-}" ]; then
    DISPLAY="nembra-none:"
    export DISPLAY
fi
HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
    XDG_CACHE_HOME="$scratch/cache" XDG_DOCUMENTS_DIR="$scratch/home/Documents" "$@"
status=$?
# A test that dies without a word (a signal, an exit from a library) still says how it ended.
[ $status -ne 0 ] && echo "run_isolated.sh: $1 ended with status $status" >&2
rm -rf "$scratch"
exit $status
