# Sourced by the scripts that run editor tests: starts a virtual X display (Xvfb) when there is
# none, waits until it answers, exports DISPLAY for it and stops it when the sourcing script exits.
#   . scripts/virtual-display.sh
# -noreset: an X server that resets when its last client leaves refuses connections while it
# does, and a parallel test run leaves it without clients many times (both slots between tests).
# -maxclients: room for every test process's connections at once (JUCE's, the hosted plug-in's,
# the test host's own), well beyond the default where a run is wide.
# -displayfd: Xvfb writes the display number once it accepts connections. Never display 0: a
# process with no DISPLAY that initialises JUCE's GUI opens ":0.0" all the same (JUCE's default),
# and Xlib ends it when that server stops; so a suite run by hand with no display beside this one
# would lose its tests when this one ends. A number another server holds makes Xvfb leave at once,
# on its lock: the next one is tried, so two runs started at once never share (and stop) one server.
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
    nembra_display_file=$(mktemp "${TMPDIR:-/tmp}/nembra-display.XXXXXX")
    nembra_display_number=1
    while :; do
        Xvfb ":$nembra_display_number" -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset -maxclients 512 \
            3>"$nembra_display_file" >/dev/null 2>&1 &
        nembra_xvfb_pid=$!
        nembra_display_tries=0
        while [ ! -s "$nembra_display_file" ] && kill -0 "$nembra_xvfb_pid" 2>/dev/null \
              && [ "$nembra_display_tries" -lt 300 ]; do
            nembra_display_tries=$((nembra_display_tries + 1))
            sleep 0.1
        done
        if [ -s "$nembra_display_file" ] || kill -0 "$nembra_xvfb_pid" 2>/dev/null \
           || [ "$nembra_display_number" -ge 200 ]; then
            break
        fi
        nembra_display_number=$((nembra_display_number + 1))
    done
    trap 'kill "$nembra_xvfb_pid" 2>/dev/null || true' EXIT

    # Up to 30 s (a loaded machine) for the number and an answer on it, then a loud failure rather
    # than a run of skipped or failed display tests.
    nembra_display_tries=0
    until [ -s "$nembra_display_file" ] && DISPLAY=":$(head -n 1 "$nembra_display_file")" \
              sh -c 'if command -v xdpyinfo >/dev/null; then xdpyinfo >/dev/null 2>&1; fi'; do
        nembra_display_tries=$((nembra_display_tries + 1))
        if ! kill -0 "$nembra_xvfb_pid" 2>/dev/null || [ "$nembra_display_tries" -ge 300 ]; then
            echo "virtual-display.sh: Xvfb did not answer (exited, or silent for 30 s)" >&2
            kill "$nembra_xvfb_pid" 2>/dev/null || true
            rm -f "$nembra_display_file"
            return 1 2>/dev/null || exit 1
        fi
        sleep 0.1
    done
    export DISPLAY=":$(head -n 1 "$nembra_display_file")"
    rm -f "$nembra_display_file"
    unset nembra_display_tries nembra_display_file nembra_display_number
fi
