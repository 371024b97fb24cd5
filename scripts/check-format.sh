#!/usr/bin/env bash
# usage: scripts/check-format.sh [--fix]
# Checks every tracked C++ source and header against the project's .clang-format and fails, naming
# the files, when one differs; --fix formats them in place instead.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mapfile -t sources < <(git ls-files -- '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
    clang-format -i -- "${sources[@]}"
    exit 0
fi
if ! clang-format --dry-run -Werror -- "${sources[@]}" 2>/dev/null; then
    for source in "${sources[@]}"; do
        clang-format --dry-run -Werror -- "$source" >/dev/null 2>&1 || echo "not formatted: $source"
    done >&2
    echo "format check failed: run scripts/check-format.sh --fix (clang-format -i)" >&2
    exit 1
fi
echo "format check: ${#sources[@]} files formatted"
