#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when missing.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config clang-format lld
    libboost-dev libboost-serialization-dev libboost-graph-dev libboost-regex-dev
    libboost-date-time-dev libeigen3-dev
    qt6-base-dev qt6-svg-dev libgl-dev
    pybind11-dev python3-dev python3-pytest
    librdkit-dev rdkit-data
    python3-rdkit
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-dejavu-core
    libcairo2-dev
)

missing=()
for package in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    SUDO=""
    if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
