#!/usr/bin/env bash
# Builds everything and runs every test. Extra arguments go to CMake's configure step.
# RAVELKO_BUILD_DIR picks the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${RAVELKO_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DRAVELKO_WERROR=ON "$@"
cmake --build "$build" -j"$(nproc)"

# Root reads and writes files whatever their mode, so the suites with permission cases skip those
# as root; run them once more as an unprivileged user, where they count.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
  for suite in test_dos_file test_dos_names test_host_call_up test_profile test_program_start \
      test_settings_store test_settings_location \
      test_single_instance; do
    binary="$build/bin/$suite"
    if setpriv --reuid=nobody --regid=nogroup --clear-groups test -x "$binary"; then
      echo "== $suite as an unprivileged user"
      setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/tmp TMPDIR=/tmp \
        "$binary" --gtest_brief=1
    else
      echo "== $suite: not reachable by an unprivileged user here; its permission cases stay skipped"
    fi
  done
fi

ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
