#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (build-fuzz/) and runs each for a while over
# its corpus in fuzz/corpus/<target>/. Usage: scripts/fuzz.sh [seconds per target] [target...]
# New inputs found go to build-fuzz/corpus/<target>/, crashes to build-fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true

cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
ninja -C build-fuzz -j2

targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in build-fuzz/fuzz_*; do targets+=("${f#build-fuzz/fuzz_}"); done
fi
mkdir -p build-fuzz/crashes
status=0
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "fuzz/corpus/$t"
  echo "== fuzz $t: ${seconds} s"
  if ! "build-fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/crashes/$t-" \
    "build-fuzz/corpus/$t" "fuzz/corpus/$t" 2>"build-fuzz/$t.log"; then
    echo "fuzz $t FAILED: see build-fuzz/$t.log and build-fuzz/crashes/"
    tail -40 "build-fuzz/$t.log"
    status=1
  else
    grep -E "^stat::(number_of_executed_units|new_units_added)" "build-fuzz/$t.log" | tr '\n' ' '
    echo
  fi
done
exit $status
