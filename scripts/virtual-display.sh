# Sourced by the scripts that run editor tests: starts a virtual X display (Xvfb) when there is
# none, waits until it answers, exports DISPLAY for it and stops it when the sourcing script exits.
#   . scripts/virtual-display.sh
# -noreset: an X server that resets when its last client leaves refuses connections while it
# does, and a parallel test run leaves it without clients many times (both slots between tests).
# -maxclients: room for every test process's connections at once (JUCE's, the hosted plug-in's,
# the test host's own), well beyond the default where a run is wide.
# -displayfd: Xvfb takes the first free display number itself and writes it once it accepts
# connections, so that two runs started at once never share (and stop) one server.
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
    nembra_display_file=$(mktemp "${TMPDIR:-/tmp}/nembra-display.XXXXXX")
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset -maxclients 512 3>"$nembra_display_file" >/dev/null 2>&1 &
    nembra_xvfb_pid=$!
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
    unset nembra_display_tries nembra_display_file
fi
