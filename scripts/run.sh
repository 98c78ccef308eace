#!/usr/bin/env bash
# Main job: installs what is missing, builds, and starts the host with the demo script: the
# query tool on a SQLite database of RDKit's NCI sample compounds (created under build/demo/).
#   scripts/run.sh [demo options...]               query-tool demo (needs a display; see below);
#                                                  --large adds the 5,000-compound set
#   scripts/run.sh --source-demo [options...]      the data-source dialog demo
#   scripts/run.sh --console-demo [arguments...]   the console program varnex-demo (sample
#                                                  documents when no arguments are given)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
# The release tree of scripts/test.sh, so that neither run rebuilds what the other built; only
# the programs this demo runs are built.
source "$root/scripts/release-options.sh"
case "${1:-}" in
--console-demo) programs=(--target varnex-demo) ;;
--source-demo) programs=(--target varnex-host) ;;
*) programs=(--target varnex-host --target varnex-demo) ;;
esac
"$root/scripts/build.sh" build "${release_options[@]}" "${programs[@]}"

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
if [[ "${1:-}" == "--source-demo" ]]; then
    shift
    exec "$root/build/bin/varnex-host" "$root/tools/demo/source_dialog_demo.py" \
        --database "$root/build/demo/compounds.sqlite" "$@"
fi
exec "$root/build/bin/varnex-host" "$root/tools/demo/query_tool_demo.py" \
    --folder "$root/build/demo" --demo-program "$root/build/bin/varnex-demo" "$@"
