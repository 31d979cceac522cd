#!/usr/bin/env bash
# Refreshes the editor pictures the README shows (docs/editors/<product>.png): builds the
# plug-ins and the editor tests, runs them (each opens its product's editor from the built bundle
# at 100 % and grabs it from the X server) and copies the pictures into docs/editors/.
#   bash scripts/refresh-screenshots.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

bash scripts/install-deps.sh
. scripts/virtual-display.sh

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DNEMBRA_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target editor_host_tests
ctest --test-dir "$build" -L host_editor --output-on-failure

mkdir -p docs/editors
for product in delay crusher spindra chorus compressor; do
    picture="$build/artefacts/$product-100.png"
    if [ -f "$picture" ]; then
        cp "$picture" "docs/editors/$product.png"
        echo "docs/editors/$product.png"
    else
        echo "no picture of $product: is it built?" >&2
        exit 1
    fi
done
