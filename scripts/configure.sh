#!/usr/bin/env bash
# Shared by the run, test and bench commands: installs what is missing and
# configures the build folder once (later calls only rebuild what changed).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh" --check 2>/dev/null || "$root/scripts/install-deps.sh"
build="${KERNOVA_BUILD_DIR:-$root/build}"
if [ ! -f "$build/build.ninja" ]; then
  # Optimised, with line tables only: enough for stack traces, and much
  # cheaper to compile and link than full debug information.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" "$@"
fi
echo "$build"
