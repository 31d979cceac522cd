#!/usr/bin/env bash
# Sanitizer builds for CI, after the main build and its tests:
#   1. AddressSanitizer + UndefinedBehaviorSanitizer (clang): every test (unit tests, host tests,
#      battery), then the libFuzzer target built in the same tree, run for 60 s of fuzzing
#      (NEMBRA_FUZZ_SECONDS; two workers of half that each on two cores or more).
#   2. ThreadSanitizer, engines only (NEMBRA_WITH_JUCE=OFF, quick to build): the engine thread tests.
#   3. ThreadSanitizer with JUCE: the battery's threaded host-level cases (automation from two
#      threads with MIDI learn, state set from a background thread, two instances at once, the
#      editor opened and closed beside audio, state set from a worker thread while the editor
#      opens and closes).
# Each configuration builds only what its stage needs: no benchmarks, the fuzz target in the first
# only, and the third only the battery and the plug-ins it loads. The counting allocation hooks are
# off under the sanitizers (they own malloc), so the real-time allocation checks report "not
# counted" there.
#
# Two cores (-j2), from scratch, with the rest of the machine busy: about 8 to 9 min for the ASan
# build, 11 min for its tests, half a minute of fuzzing (two workers), 1 min for the engines under
# TSan, 3.5 min for the host level's build under TSan and 3.5 min for its tests (two fresh clones
# side by side on two cores each, the other four cores busy, after the build command had installed
# the plug-ins: 27 min of a 39 to 40 min run).
#
#   scripts/sanitizers.sh [asan] [tsan-engines] [tsan-host]   (no argument: all three)
# Environment: NEMBRA_JOBS (default: nproc), NEMBRA_SANITIZER_BUILDS (default: build-sanitizers).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${NEMBRA_JOBS:-$(nproc)}
builds=${NEMBRA_SANITIZER_BUILDS:-build-sanitizers}
stages=("$@")
[ ${#stages[@]} -eq 0 ] && stages=(asan tsan-engines tsan-host)
. scripts/stages.sh
wanted() { local s; for s in "${stages[@]}"; do [ "$s" = "$1" ] && return 0; done; return 1; }

# A virtual display for the editor tests, when there is none.
. scripts/virtual-display.sh

supp="$root/tests/battery/sanitizers"

# Optimised at -O1 (less than half the compile time of -O3 under the sanitizers; JUCE's flags would
# put -O3 last, so a launcher appends -O1); no benchmarks.
common=(-DCMAKE_BUILD_TYPE=Release
        "-DCMAKE_CXX_COMPILER_LAUNCHER=$supp/compile-at-O1.sh" "-DCMAKE_C_COMPILER_LAUNCHER=$supp/compile-at-O1.sh"
        -DNEMBRA_TESTS=ON -DNEMBRA_BENCH=OFF)

# Configures a stage's tree with the C and C++ flags it gets (every stage: -g1, line tables for
# readable reports) and its own options.
#   configure <stage> <flags> [cmake options...]
configure() {
    local name=$1 flags=$2
    shift 2
    cmake -S . -B "$builds/$name" "${common[@]}" "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_C_FLAGS=$flags" "$@" >/dev/null
}

# A stage that fails does not stop the others; the script fails at the end.
failed=()
check() { "$@" || failed+=("$current"); }

# GCC's ThreadSanitizer runtime crashes at start-up on this kernel's randomised address layout;
# without randomisation (inherited by every child: the test discovery at build time, CTest's
# tests) it runs.
norandom=(setarch "$(uname -m)" -R)

# intercept_tls_get_addr=0: clang 14's runtime (fixed in LLVM 17) takes a dynamic TLS block that
# starts 16 bytes into a page for one allocated as glibc 2.19 did, with a size and start before it,
# and reads its range from there. glibc 2.36 takes the block from malloc, so those 16 bytes are
# ASan's own chunk header: JUCE's VST3 wrapper has a one-byte thread_local in every plug-in, and
# when its chunk lands at that offset LeakSanitizer scans some 4 GiB from near address 0 at exit
# and faults, after the test passed. Without the interception the block is still scanned, as the
# heap chunk it is.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:history_size=4:suppressions=$supp/tsan.supp:print_suppressions=0"

# clang, so that the libFuzzer target is built in the same tree and JUCE's modules are compiled
# once for the tests and the fuzzer alike (fuzz/CMakeLists.txt puts libFuzzer's coverage onto the
# code a chunk reaches, and only there).
if wanted asan; then
    stage "AddressSanitizer + UndefinedBehaviorSanitizer (clang): build, with the fuzz target"
    configure asan -g1 -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
        "-DNEMBRA_SANITIZE=address;undefined" -DNEMBRA_FUZZ=ON
    check cmake --build "$builds/asan" -j"$jobs"
    stage "AddressSanitizer + UndefinedBehaviorSanitizer: every test"
    check ctest --test-dir "$builds/asan" --output-on-failure -j"$jobs" --timeout 600
    stage "Fuzzing the host state and the older stream (${NEMBRA_FUZZ_SECONDS:-60} s)"
    check bash fuzz/run.sh "${NEMBRA_FUZZ_SECONDS:-60}" "$builds/asan"
fi

if wanted tsan-engines; then
    stage "ThreadSanitizer, engines: build"
    configure tsan-engines -g1 -DNEMBRA_WITH_JUCE=OFF -DNEMBRA_SANITIZE=thread
    check "${norandom[@]}" cmake --build "$builds/tsan-engines" -j"$jobs"
    stage "ThreadSanitizer, engines: thread tests"
    check "${norandom[@]}" ctest --test-dir "$builds/tsan-engines" --output-on-failure -j"$jobs" --timeout 1500 -R 'Thread|Concurren'
fi

if wanted tsan-host; then
    stage "ThreadSanitizer, host level: build"
    configure tsan-host -g1 -DNEMBRA_SANITIZE=thread
    check "${norandom[@]}" cmake --build "$builds/tsan-host" -j"$jobs" --target battery_tests battery_editor_tests battery_table
    stage "ThreadSanitizer, host level: the battery's threaded cases"
    check "${norandom[@]}" ctest --test-dir "$builds/tsan-host" --output-on-failure -j"$jobs" --timeout 1500 -L battery \
        -R 'Automation|BackgroundThread|TwoInstances|OpensAndCloses|battery_'
fi

stage "Sanitizers done"
if [ ${#failed[@]} -gt 0 ]; then
    printf 'FAILED: %s\n' "${failed[@]}"
    exit 1
fi
