# Sourced by the scripts that run in stages: `stage <name>` prints the stage's heading with the
# seconds since the sourcing, and keeps the name in $current (for a report of the stages that failed).
#   . scripts/stages.sh
stages_start=$(date +%s)
current=""
stage() { current="$*"; echo; echo "=== $* ($(( $(date +%s) - stages_start )) s)"; }
