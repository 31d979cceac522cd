# Sourced by the scripts that run editor tests: starts a virtual X display (Xvfb) when there is
# none, waits until it answers, exports DISPLAY for it and stops it when the sourcing script exits.
#   . scripts/virtual-display.sh
# -noreset: an X server that resets when its last client leaves refuses connections while it
# does, and a parallel test run leaves it without clients many times (both slots between tests).
# -maxclients: room for every test process's connections at once (JUCE's, the hosted plug-in's,
# the test host's own), well beyond the default where a run is wide.
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
    nembra_display_number=99
    while [ -e "/tmp/.X${nembra_display_number}-lock" ]; do nembra_display_number=$((nembra_display_number + 1)); done
    Xvfb ":${nembra_display_number}" -screen 0 1920x1080x24 -nolisten tcp -noreset -maxclients 512 >/dev/null 2>&1 &
    nembra_xvfb_pid=$!
    export DISPLAY=":${nembra_display_number}"
    trap 'kill "$nembra_xvfb_pid" 2>/dev/null || true' EXIT

    # Up to 30 s (a loaded machine), then a loud failure rather than a run of skipped or failed
    # display tests.
    nembra_display_tries=0
    until if command -v xdpyinfo >/dev/null; then xdpyinfo >/dev/null 2>&1; else [ -S "/tmp/.X11-unix/X${nembra_display_number}" ]; fi; do
        nembra_display_tries=$((nembra_display_tries + 1))
        if ! kill -0 "$nembra_xvfb_pid" 2>/dev/null || [ "$nembra_display_tries" -ge 300 ]; then
            echo "virtual-display.sh: Xvfb on $DISPLAY did not answer (exited, or silent for 30 s)" >&2
            kill "$nembra_xvfb_pid" 2>/dev/null || true
            unset DISPLAY
            return 1 2>/dev/null || exit 1
        fi
        sleep 0.1
    done
    unset nembra_display_tries
fi
