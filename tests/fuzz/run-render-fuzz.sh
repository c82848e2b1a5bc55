#!/usr/bin/env bash
# Fuzzes the render entry point: tests/fuzz/run.sh render [seconds] [jobs].
#
#   tests/fuzz/run-render-fuzz.sh [seconds] [jobs]
exec "$(dirname "${BASH_SOURCE[0]}")/run.sh" render "${1:-600}" "${2:-2}" "${@:3}"
