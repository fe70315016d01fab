#!/usr/bin/env bash
# Sets up the machine, then builds and runs the whole test suite.
# Usage: scripts/test.sh [PRESET]   (dev by default; asan for the sanitizers)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
. scripts/lib.sh
preset=${1:-dev}
setup_machine
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)"
