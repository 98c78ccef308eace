#!/usr/bin/env bash
# Long fuzz pass over every reader in a sanitizer build folder:
#   scripts/fuzz-long.sh <build folder> [inputs per reader, default 100000] [readers at once, default 2]
# Prints one summary line per reader (inputs, crashes, hangs, leak reports); logs and the inputs
# that crashed or hung go to <build folder>/fuzz-long/.
set -euo pipefail
build="$1"
inputs="${2:-100000}"
jobs="${3:-2}"
out="$build/fuzz-long"
mkdir -p "$out"
ls "$build"/bin/fuzz_* | xargs -P "$jobs" -I{} sh -c \
    'name=$(basename {}); {} --inputs='"$inputs"' --save='"$out"' > '"$out"'/$name.log 2>&1; tail -1 '"$out"'/$name.log'
