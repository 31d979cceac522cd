#!/usr/bin/env bash
# Brings the state fuzzer up to date (configuring the folder with clang when it has no
# configuration yet) and runs it for a bounded time (default 60 s of fuzzing, shared out among two
# workers where there are two cores), in a private home folder. Any crash leaves its input in the
# run folder and makes this script fail; a crash input belongs in the state tests as a case once
# understood.
#   bash fuzz/run.sh [seconds] [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${1:-60}
build=${2:-build-fuzz}
jobs=$(( $(nproc) < 3 ? $(nproc) : 3 ))

# A configured folder keeps its configuration: the sanitizer stage's tree, configured from the
# repository root, builds the target beside the tests (same compiler, same instrumentation, JUCE
# compiled once for both). A new folder gets the fuzzer's own project. The build runs every time,
# so that a run after an edit fuzzes the edited source; after the sanitizer stage's build it has
# nothing to do.
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S fuzz -B "$build" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
fi
cmake --build "$build" --target fuzz_state -j"$jobs"
binary=$(find "$build" -name fuzz_state -type f -perm -u+x | head -n 1)
[ -n "$binary" ] || { echo "fuzz_state not found in $build" >&2; exit 1; }

run="$build/fuzz-run"
mkdir -p "$run/corpus"
# Seeds: a chunk of the delay, older streams with and without the magic (see fuzz/seeds).
cp fuzz/seeds/* "$run/corpus/"

# verify_asan_link_order=0: built in the sanitizer stage, the fuzzer links clang's shared runtime
# (as every target there must, plug-ins included), and libFuzzer's own C++ library comes before it
# in the list of libraries; the runtime is loaded all the same.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:verify_asan_link_order=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Two workers on two cores or more, each a fuzzer of its own over the one corpus (libFuzzer's
# -jobs: each takes up what the other adds), for half the time each: the same fuzzing in half the
# wall time. libFuzzer prints each worker's log as the worker ends; the logs (fuzz-<job>.log) stay
# in the run folder.
workers=$(( $(nproc) < 2 ? 1 : 2 ))
per_worker=$(( (seconds + workers - 1) / workers ))
binary=$(realpath "$binary")
run=$(realpath "$run")
cd "$run"
rm -f fuzz-*.log
"$root/tests/run_isolated.sh" "$binary" -jobs="$workers" -workers="$workers" -max_total_time="$per_worker" \
    -max_len=4096 -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$run/" "$run/corpus"
