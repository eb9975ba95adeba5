#!/usr/bin/env bash
# Builds the demo, installing missing Debian packages first, and runs it.
set -euo pipefail
cd "$(dirname "$0")"
echo "The demo's window is not built yet."
exit 1
