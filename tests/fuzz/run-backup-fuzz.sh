#!/usr/bin/env bash
# Fuzzes the backup_reader entry point: tests/fuzz/run.sh backup_reader [seconds] [jobs].
#
#   tests/fuzz/run-backup-fuzz.sh [seconds] [jobs]
exec "$(dirname "${BASH_SOURCE[0]}")/run.sh" backup_reader "${1:-600}" "${2:-2}" "${@:3}"
