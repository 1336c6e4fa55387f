#!/usr/bin/env bash
# Builds the launcher and starts it; arguments (such as /a) go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j"$(nproc)" --target ravelko
exec build/bin/ravelko "$@"
