#!/usr/bin/env bash
# Builds the five plug-ins in Release and installs the VST3 bundles into ~/.vst3.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DNEMBRA_TESTS=OFF -DNEMBRA_BENCH=OFF
cmake --build build-release -j"$jobs"
cmake --install build-release
echo "Installed into $HOME/.vst3:"
ls -1 "$HOME/.vst3"
