# Sourced by the scripts that run editor tests: starts a virtual X display (Xvfb) when there is
# none, exports DISPLAY for it and stops it when the sourcing script exits.
#   . scripts/virtual-display.sh
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
    nembra_display_number=99
    while [ -e "/tmp/.X${nembra_display_number}-lock" ]; do nembra_display_number=$((nembra_display_number + 1)); done
    Xvfb ":${nembra_display_number}" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    nembra_xvfb_pid=$!
    export DISPLAY=":${nembra_display_number}"
    trap 'kill "$nembra_xvfb_pid" 2>/dev/null || true' EXIT
    sleep 1
fi
