# Sourced by the scripts that run in stages: `stage <name>` prints the stage's heading with the
# seconds since the sourcing, and keeps the name in $current (for a report of the stages that failed).
#   . scripts/stages.sh
# The stages' new build trees use Ninja where it is installed (a tree already configured keeps its
# own generator): Ninja starts a target's compiles once the headers they need exist, where Make
# waits until every library the target links is built, which leaves a core idle behind each
# one-source library of ours.
if command -v ninja >/dev/null; then
    export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
fi
stages_start=$(date +%s)
current=""
stage() { current="$*"; echo; echo "=== $* ($(( $(date +%s) - stages_start )) s)"; }
