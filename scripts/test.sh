#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the release tree and a sanitizer tree
# (libraries without widgets, AddressSanitizer + UndefinedBehaviorSanitizer), runs CTest in both.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir "$root/build" --output-on-failure --parallel "$jobs"

"$root/scripts/build.sh" build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVARNEX_SANITIZE=ON -DVARNEX_WIDGETS=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$root/build-sanitize" --output-on-failure --parallel "$jobs"
