#!/usr/bin/env bash
# Main job: installs what is missing, builds, and runs the demo program on the sample documents.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if (($#)); then
    exec "$root/build/bin/varnex-demo" "$@"
fi
exec "$root/build/bin/varnex-demo" query "$root/tools/demo/samples/query.xml" \
    source "$root/tools/demo/samples/source.xml"
