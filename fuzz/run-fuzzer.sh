#!/usr/bin/env bash
# run-fuzzer.sh FUZZER CORPUS WORK SECONDS [keep]: replays the committed corpus, then fuzzes for
# SECONDS. New inputs go to WORK/corpus and findings to WORK/, never into CORPUS. WORK/corpus
# starts empty unless `keep` is given, so a short run stays short however often it ran before.
# Memory is bounded: a run over 2 GB, or one allocation over 256 MB, counts as a crash.
set -euo pipefail
fuzzer=$1 corpus=$2 work=$3 seconds=$4 keep=${5:-}
[[ "$keep" == keep ]] || rm -rf "$work/corpus"
mkdir -p "$work/corpus"
exec "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=256 -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "$corpus"
