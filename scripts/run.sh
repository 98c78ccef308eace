#!/usr/bin/env bash
# Main job: installs what is missing, builds, and starts the host with the demo script: the
# data-source dialog on a small SQLite database of well-known compounds (created under build/demo/).
#   scripts/run.sh [demo options...]               host demo (needs a display; see below)
#   scripts/run.sh --console-demo [arguments...]   the console program varnex-demo (sample
#                                                  documents when no arguments are given)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo

if [[ "${1:-}" == "--console-demo" ]]; then
    shift
    if (($#)); then
        exec "$root/build/bin/varnex-demo" "$@"
    fi
    exec "$root/build/bin/varnex-demo" query "$root/tools/demo/samples/query.xml" \
        source "$root/tools/demo/samples/source.xml"
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    cat >&2 <<MESSAGE
No display: the host demo opens a window. Either
  - run it on a virtual display:  xvfb-run -a scripts/run.sh   (Debian package xvfb), or
  - run it without a screen:      QT_QPA_PLATFORM=offscreen scripts/run.sh
    (the demo then presses its buttons itself and prints the source as XML and JSON), or
  - run the console demo:         scripts/run.sh --console-demo
MESSAGE
    exit 1
fi
exec "$root/build/bin/varnex-host" "$root/tools/demo/source_dialog_demo.py" \
    --database "$root/build/demo/compounds.sqlite" "$@"
