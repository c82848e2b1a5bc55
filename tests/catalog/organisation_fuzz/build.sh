#!/usr/bin/env bash
# Fuzzes the organisation store's readers or the licence documents through
# tests/fuzz/run.sh (the entry points are declared in tests/fuzz/CMakeLists.txt).
#
#   tests/catalog/organisation_fuzz/build.sh run [seconds] [jobs]        # the store's files
#   tests/catalog/organisation_fuzz/build.sh licences [seconds] [jobs]   # licence documents
set -euo pipefail
run="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../fuzz" && pwd)/run.sh"
case "${1:-run}" in
  licences) exec "$run" licence_document "${2:-300}" "${3:-2}" ;;
  *) exec "$run" organisation_store "${2:-300}" "${3:-2}" ;;
esac
