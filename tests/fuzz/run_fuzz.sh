#!/usr/bin/env bash
# Runs the state-file fuzzer from the seed corpus.
#   run_fuzz.sh <state_fuzzer> <make_state_seeds> <work dir> [libFuzzer options...]
# Inputs found along the way go to <work dir>/corpus; a failing input is kept in
# <work dir>/artifacts (replay it with: state_fuzzer <file>).
set -euo pipefail
fuzzer=$1 seeds_maker=$2 work=$3
shift 3
rm -rf "$work/seeds" "$work/corpus"
mkdir -p "$work/seeds" "$work/corpus" "$work/artifacts"
"$seeds_maker" "$work/seeds"
exec "$fuzzer" -max_len=512 -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$@" "$work/corpus" "$work/seeds"
