#!/usr/bin/env bash
# docs/frames.md shows the Slurm recipe's files as they are: each, indented as a code block, appears whole.
# Usage: tests/cluster/docs_recipe.sh SOURCE-FOLDER
set -euo pipefail
root=$1
doc=$(<"$root/docs/frames.md")
files=("$root"/docs/examples/slurm/*.sh)
[ -e "${files[0]}" ] || { echo "no scripts in docs/examples/slurm" >&2; exit 1; }
status=0
for file in "${files[@]}"; do
  block=$(sed 's/^./    &/' "$file")
  if [[ $doc != *"$block"* ]]; then
    echo "docs/frames.md does not show ${file#"$root"/} as it is; its lines, indented by four spaces:" >&2
    echo "$block" >&2
    status=1
  fi
done
exit $status
