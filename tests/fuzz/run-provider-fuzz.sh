#!/usr/bin/env bash
# Fuzzes the provider entry point: tests/fuzz/run.sh provider [seconds] [jobs].
#
#   tests/fuzz/run-provider-fuzz.sh [seconds] [jobs]
exec "$(dirname "${BASH_SOURCE[0]}")/run.sh" provider "${1:-600}" "${2:-2}" "${@:3}"
