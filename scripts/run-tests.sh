#!/usr/bin/env bash
# The whole test suite: builds what it needs, then runs every test with CTest under a virtual
# display. CI runs exactly this.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)
. scripts/stages.sh

# A virtual display for the editor tests, when there is none.
. scripts/virtual-display.sh

stage "Release build with tests and benchmarks"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DNEMBRA_TESTS=ON -DNEMBRA_BENCH=ON
cmake --build build -j"$jobs"

stage "Tests"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 900

stage "Reliability battery: one table per plug-in"
build/tests/battery/battery_table build/artefacts/battery

# AddressSanitizer + UndefinedBehaviorSanitizer over every test and a 60 s fuzzing run in that
# build; ThreadSanitizer over the engines' threaded cases and over the battery's threaded host cases.
stage "Sanitizers"
bash scripts/sanitizers.sh asan tsan-engines tsan-host

stage "Done"
