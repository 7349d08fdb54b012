#!/usr/bin/env bash
# Sets everything up, makes our sample art and starts the configurator on it.
# The working folder (run/) holds cg/ and SAVEDATA.DAT, so choices persist between runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target tintora make_sample_art
mkdir -p run
[ -d run/cg ] || build/tools/make_sample_art run
cd run
exec ../build/tintora
