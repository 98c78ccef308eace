#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the release tree and a sanitizer tree
# (libraries without widgets, AddressSanitizer + UndefinedBehaviorSanitizer), runs CTest in both.
# Each phase prints its time, and the times of all phases come again at the end (also on failure).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

phase_names=()
phase_seconds=()
run_start=$SECONDS

print_phases() {
    local status=$?
    echo
    echo "Phase times (status $status):"
    local i
    for i in "${!phase_names[@]}"; do
        printf '  %-18s %3dm %02ds\n' "${phase_names[$i]}" $((phase_seconds[i] / 60)) \
            $((phase_seconds[i] % 60))
    done
    local total=$((SECONDS - run_start))
    printf '  %-18s %3dm %02ds\n' "total" $((total / 60)) $((total % 60))
}
trap print_phases EXIT

# phase <name> <command...>: runs the command and records how long it took.
phase() {
    local name="$1"
    shift
    echo "==> $name"
    local start=$SECONDS
    "$@"
    local took=$((SECONDS - start))
    phase_names+=("$name")
    phase_seconds+=("$took")
    printf '==> %s took %dm %02ds\n' "$name" $((took / 60)) $((took % 60))
}

sanitizer_env() {
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 "$@"
}

phase install "$root/scripts/deps.sh"

speed=(-DVARNEX_UNITY_BUILD=ON -DVARNEX_PRECOMPILED_HEADERS=ON)

# Release: the same tree as scripts/run.sh builds (scripts/release-options.sh).
source "$root/scripts/release-options.sh"
phase "release build" "$root/scripts/build.sh" build "${release_options[@]}"
phase "release tests" ctest --test-dir "$root/build" --output-on-failure --parallel "$jobs"

# The sanitizer tree builds only the programs its tests run.
phase "sanitizer build" "$root/scripts/build.sh" build-sanitize -DCMAKE_BUILD_TYPE=Debug \
    -DVARNEX_SANITIZE=ON -DVARNEX_WIDGETS=OFF "${speed[@]}" --target varnex_test_programs
phase "sanitizer tests" sanitizer_env \
    ctest --test-dir "$root/build-sanitize" --output-on-failure --parallel "$jobs"
