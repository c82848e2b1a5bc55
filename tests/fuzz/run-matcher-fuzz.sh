#!/usr/bin/env bash
# Fuzzes the matcher_render entry point: tests/fuzz/run.sh matcher_render [seconds] [jobs].
#
#   tests/fuzz/run-matcher-fuzz.sh [seconds] [jobs]
exec "$(dirname "${BASH_SOURCE[0]}")/run.sh" matcher_render "${1:-600}" "${2:-2}" "${@:3}"
