#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy: likely bugs, needless copies,
# a cognitive complexity of at most 25) over the code it holds to them: the
# command line, the bonds, and the units written since the checks came.
# Needs the dev build's compile commands; builds them when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
. scripts/lib.sh
if [[ ! -f build/dev/compile_commands.json ]]; then
    quietly tidy-configure.log cmake --preset dev
fi
files=(cli/*.cpp bonds/*.cpp conversion/ValueRows.cpp
    conversion/Period.cpp ui/BondsModel.cpp)
# The generated headers of Qt's moc come from the build.
quietly tidy-build.log cmake --build --preset dev --target marrowick_ui_autogen marrowick-convert
printf '%s\n' "${files[@]}" |
    xargs -P "$(nproc)" -n 1 clang-tidy-14 -p build/dev --quiet \
        --extra-arg=-Wno-unknown-warning-option
echo "clang-tidy: ${#files[@]} files clean"
