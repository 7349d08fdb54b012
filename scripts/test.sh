#!/usr/bin/env bash
# Sets everything up and runs every test twice: a plain build, then one with
# AddressSanitizer and UndefinedBehaviorSanitizer. With --plain, the plain build only.
set -euo pipefail
cd "$(dirname "$0")/.."
plain_only=false
[ "${1:-}" = --plain ] && plain_only=true
bash scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")
$plain_only && exit 0

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTINTORA_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ctest --output-on-failure -j"$jobs")
