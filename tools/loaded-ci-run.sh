#!/usr/bin/env bash
# Runs .ci/run on a fresh clone pinned to two processors, with
# `stress-ng --cpu 4` on the same two and the loopback stand-ins
# (tools/loopback-standins.py) listening, and prints how long it took.
#
#   tools/loaded-ci-run.sh [--cpus 0,1] [--no-ccache] [--keep] [REPO]
#
# REPO defaults to this checkout; its committed HEAD is cloned. The clone sits
# in /work/ci-XXXX (or $TMPDIR) and is removed afterwards unless --keep is
# given; the run's output is kept beside it in ci.log either way. Start the
# stand-ins yourself (or let this script start them) when several runs share
# the machine: a second listener on the same ports cannot start.
set -euo pipefail
cpus=0,1
cache=on
keep=no
while [ $# -gt 0 ]; do
  case "$1" in
    --cpus) cpus="$2"; shift 2 ;;
    --no-ccache) cache=off; shift ;;
    --keep) keep=yes; shift ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) break ;;
  esac
done
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
repo="${1:-$here}"
command -v stress-ng >/dev/null || { echo "stress-ng is not installed (apt-get install stress-ng)" >&2; exit 1; }

parent=/work
[ -w "$parent" ] || parent="${TMPDIR:-/tmp}"
dir="$(mktemp -d "$parent/ci-XXXX")"
git clone -q "$repo" "$dir/p"
echo "clone: $dir/p at $(git -C "$dir/p" rev-parse --short HEAD)"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ "$keep" = no ]; then rm -rf "$dir/p"; fi
}
trap cleanup EXIT

if ! ss -ltn 2>/dev/null | grep -q '127.0.0.1:7979 '; then
  python3 "$here/tools/loopback-standins.py" --fonts 1000 --log "$dir/standins.log" >/dev/null &
  pids+=($!)
  sleep 1
fi
taskset -c "$cpus" stress-ng --cpu 4 --quiet &
pids+=($!)

# Paths inside the clone are hashed relative to it, so a later clone at the
# same depth finds what an earlier one compiled.
export CCACHE_BASEDIR="$dir/p" CCACHE_NOHASHDIR=1
if [ "$cache" = off ]; then export CCACHE_DISABLE=1; fi
(while sleep 60; do echo "$(date -u +%H:%M:%S) $(cut -d' ' -f1-3 /proc/loadavg)"; done) >"$dir/load.log" &
pids+=($!)
echo "start: $(date -u +%H:%M:%S) load $(cut -d' ' -f1-3 /proc/loadavg) cpus $cpus ccache $cache"
start=$(date +%s)
status=0
(cd "$dir/p" && CI=true taskset -c "$cpus" bash .ci/run </dev/null) >"$dir/ci.log" 2>&1 || status=$?
end=$(date +%s)
echo "end: $(date -u +%H:%M:%S) load $(cut -d' ' -f1-3 /proc/loadavg) status $status after $(( (end - start) / 60 )) min $(( (end - start) % 60 )) s"
grep -E 'tests passed|tests failed|\(Failed\)|\(Timeout\)|\(SEGFAULT\)|\(Subprocess aborted\)|\*\*\*' "$dir/ci.log" | tail -n 40 || true
echo "load (1, 5, 15 min) over the run: $(awk '{print $2}' "$dir/load.log" | sort -n | sed -n '1p;$p' | paste -sd- -) (one-minute figure, lowest-highest)"
echo "log: $dir/ci.log"
exit "$status"
