#!/usr/bin/env bash
# Builds everything and runs every test, installing missing Debian packages first.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh test
tools/build-main.sh
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
