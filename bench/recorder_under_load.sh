#!/usr/bin/env bash
# The stop under load: recorder_vs_peers.sh with the computer's sound only, 20 rounds of 20 s,
# beside busy loops that share the recorders' cores (PALVO_BENCH_BUSY, default 6: six loops on
# cores 0-5, where the recorders and their sound server run too). Its last table gives the stop
# time (F11 to the finished file) and how far apart the two tracks end, median and worst, and how
# many runs stopped within 2 s with tracks ending within 100 ms of each other.
#
# Usage: bench/recorder_under_load.sh [build folder, default build/release]. The other knobs of
# recorder_vs_peers.sh apply; PALVO_BENCH_RECORDERS=korvel leaves SimpleScreenRecorder out.
set -euo pipefail
export PALVO_BENCH_BUSY=${PALVO_BENCH_BUSY:-6}
export PALVO_BENCH_ROUNDS=${PALVO_BENCH_ROUNDS:-20}
export PALVO_BENCH_RECORDERS=${PALVO_BENCH_RECORDERS:-korvel ssr}
export PALVO_BENCH_SOUND=yes
exec "$(dirname "${BASH_SOURCE[0]}")/recorder_vs_peers.sh" "$@"
