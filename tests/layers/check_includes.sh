#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own, or when one backend
# (platform/sim, platform/linux) is included outside itself, app/ and main.cpp.
# Usage: check_includes.sh SRC_DIR LAYER... (lowest first; "a|b" for two layers at one level).
set -euo pipefail
src=$1
shift
declare -A rank=()
declare -A backend=()
level=0
for entry in "$@"; do
  IFS='|' read -ra same <<<"$entry"
  for layer in "${same[@]}"; do
    rank[$layer]=$level
    ((${#same[@]} > 1)) && backend[$layer]=1
  done
  level=$((level + 1))
done
top=$level

# The layer of a path relative to src/: its longest leading folder that is a layer.
layer_of() {
  local dir=${1%/*}
  [[ $dir == "$1" ]] && { echo main; return; }
  while [[ -z ${rank[$dir]:-} && $dir == */* ]]; do dir=${dir%/*}; done
  echo "$dir"
}

faults=0
while IFS= read -r file; do
  rel=${file#"$src"/}
  own=$(layer_of "$rel")
  own_rank=${rank[$own]:-$top}
  while IFS= read -r header; do
    theirs=$(layer_of "$header")
    [[ -z ${rank[$theirs]:-} ]] && continue
    if ((rank[$theirs] > own_rank)); then
      echo "$rel includes $header: $theirs is above $own"
      faults=$((faults + 1))
    elif [[ -n ${backend[$theirs]:-} && $theirs != "$own" && $own != app && $own != main ]]; then
      echo "$rel includes $header: only app/ and main.cpp choose a backend"
      faults=$((faults + 1))
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -name '*.cpp' -o -name '*.hpp' | sort)

if ((faults)); then
  echo "$faults include(s) against the layer order"
  exit 1
fi
echo "layers: every include goes down the layer order"
