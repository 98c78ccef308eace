#!/usr/bin/env bash
# Configures and builds one build folder: build.sh <folder> [cmake arguments...] [--target <t>...]
# Arguments go to the configure step; each --target <t> builds only <t> (and what it needs).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
folder="$1"
shift
configure_args=()
build_targets=()
while (($#)); do
    if [[ $1 == --target ]]; then
        build_targets+=(--target "$2")
        shift 2
    else
        configure_args+=("$1")
        shift
    fi
done
# Compiler cache hits across clones in other folders (paths below the root are hashed relative).
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
# Sources built with a precompiled header are cached only with this sloppiness.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros"
# The result is keyed by the compiler's own dependency file, not by a preprocessor run first: a
# miss (every source, with an empty cache) then costs one compiler run, not a fifth more.
export CCACHE_DEPEND="${CCACHE_DEPEND:-1}"
cmake -S "$root" -B "$root/$folder" -G Ninja \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache "${configure_args[@]}"
cmake --build "$root/$folder" --parallel "$(nproc)" "${build_targets[@]}"
