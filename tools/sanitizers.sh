#!/usr/bin/env bash
# Runs the tests under the sanitizers, then the fuzz targets:
#   1. AddressSanitizer + UndefinedBehaviorSanitizer (build-asan): the whole ctest suite,
#      unit and end-to-end; every plug-in process the suites start is leak-checked as it
#      ends (util::ExitProcess runs the check that _exit would skip);
#   2. ThreadSanitizer (build-tsan): the tests of the code that runs on several threads
#      (hand-offs, dispatcher and worker, pollers and the waiting commands);
#   3. fuzz/run: every fuzz target for FUZZ_SECONDS (30 s; 15 s on a machine with at
#      most 2 processors, so that the whole script stays well inside CI's budget).
# Any sanitizer report fails the step it occurs in: reports end the process with the
# status 86, which no test expects, and fuzz/run fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."

cpus=$(nproc)
jobs=$(( cpus < 4 ? cpus : 4 ))
if [ -z "${FUZZ_SECONDS:-}" ]; then
  FUZZ_SECONDS=$(( cpus <= 2 ? 15 : 30 ))
fi
# The concurrency tests, by test suite name (unit) and suite file (end to end).
tsan_tests=${TSAN_TESTS:-'^(Channel|Dispatch|Poller|CheckPhase|CheckStatus|Waiting)|^e2e\.test_(check|wait)'}

export ASAN_OPTIONS="exitcode=86:detect_leaks=1"
export UBSAN_OPTIONS="exitcode=86:halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="exitcode=86:halt_on_error=1:second_deadlock_stack=1"

step() { printf '\n=== %s (%s)\n' "$1" "$(date +%T)"; }
started=$SECONDS

step "AddressSanitizer + UndefinedBehaviorSanitizer: every test"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUILLMAR_ASAN=ON -DQUILLMAR_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"

step "ThreadSanitizer: the concurrency tests"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DQUILLMAR_TSAN=ON -DQUILLMAR_WERROR=ON >/dev/null
cmake --build build-tsan -j"$jobs"
ctest --test-dir build-tsan --output-on-failure --no-tests=error -j"$jobs" -R "$tsan_tests"

step "Fuzz targets, ${FUZZ_SECONDS} s each"
FUZZ_JOBS=$jobs fuzz/run "$FUZZ_SECONDS"

printf '\nsanitizers: all clean in %d s\n' $(( SECONDS - started ))
