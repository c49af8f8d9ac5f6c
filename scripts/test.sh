#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
# Extra arguments go to ctest (for example: -L core, -R Settings).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 "$@"
