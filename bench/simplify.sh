#!/usr/bin/env bash
# Measures the simplification of long paths (--simplify) against that of an
# earlier revision, and how close it stays to its lines against
# Douglas-Peucker:
#
#   bench/simplify.sh REVISION     (from the repository; a few minutes)
#
# Compiles bench/simplify_bench.cc twice with the same compiler and flags:
# once with this tree's src/convert/simplify.cc and what it uses, once with
# REVISION's (taken with `git show` into a temporary directory). Each build
# simplifies 1000000 positions of five shapes (a straight line, a random
# walk, a spiral, a zigzag of growing amplitude and a road that doubles back
# on itself) to 10000, in a process of its own for each shape; the two
# builds take turns, shape by shape, for ROUNDS rounds. Prints, for each
# shape, the median of the rounds' processor times (each round's own the
# median of RUNS simplifications) and of their peak memory above what the
# process held before, for both builds, and the ratios this/REVISION. Then
# bench/simplify_quality.cc, built with this tree, prints its table of
# deviations against Douglas-Peucker (QUALITY=0 leaves it out).
#
# Settings, from the environment:
#   ROUNDS=5   RUNS=3   POSITIONS=1000000   CAPACITY=10000
#   CXX=c++    CXXFLAGS="-O2 -DNDEBUG -ffp-contract=off" (the project's
#   release flags)   QUALITY=1
#
# Needs git and a C++17 compiler; Linux for the memory figures (the peak is
# read from /proc/self/status).
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."

if [ $# -ne 1 ]; then
  echo "usage: bench/simplify.sh REVISION" >&2
  exit 2
fi
revision=$1
ROUNDS=${ROUNDS:-5}
RUNS=${RUNS:-3}
POSITIONS=${POSITIONS:-1000000}
CAPACITY=${CAPACITY:-10000}
CXX=${CXX:-c++}
CXXFLAGS=${CXXFLAGS:--O2 -DNDEBUG -ffp-contract=off}
QUALITY=${QUALITY:-1}
SHAPES=(line walk spiral zigzag doubleback)

work=$(mktemp -d "${TMPDIR:-/tmp}/rtetrk-simplify-XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

# The sources of convert/simplify.cc at REVISION, and what it includes from
# convert/ that this tree may not have in the same form.
mkdir -p "$work/old/convert"
for file in simplify.h simplify.cc segment_distance.h segment_distance.cc; do
  git show "$revision:src/convert/$file" >"$work/old/convert/$file" 2>/dev/null ||
    rm -f "$work/old/convert/$file"
done
[ -s "$work/old/convert/simplify.cc" ] || {
  echo "bench/simplify.sh: $revision has no src/convert/simplify.cc" >&2
  exit 1
}

# build DIRECTORY OUTPUT: the benchmark with convert/*.cc of DIRECTORY, whose
# headers come before this tree's.
build() {
  local sources=()
  for file in simplify.cc segment_distance.cc; do
    [ -f "$1/convert/$file" ] && sources+=("$1/convert/$file")
  done
  # shellcheck disable=SC2086
  "$CXX" -std=c++17 $CXXFLAGS -I"$1" -Isrc -I. "${3:-bench/simplify_bench.cc}" \
    "${sources[@]}" src/convert/checked_array.cc -o "$2"
}
build src "$work/new"
build "$work/old" "$work/old-bench"

# median: the median of the numbers on standard input.
median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

for ((round = 1; round <= ROUNDS; round++)); do
  for shape in "${SHAPES[@]}"; do
    "$work/old-bench" "$shape" "$POSITIONS" "$CAPACITY" "$RUNS" \
      2>/dev/null >>"$work/old.txt"
    "$work/new" "$shape" "$POSITIONS" "$CAPACITY" "$RUNS" \
      2>/dev/null >>"$work/new.txt"
  done
  echo "round $round of $ROUNDS done" >&2
done

cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
echo "simplify benchmark, $(date -u +%Y-%m-%d), ${cpu:-unknown CPU}, $(nproc) cores"
echo "$POSITIONS positions to $CAPACITY; medians of $ROUNDS rounds of $RUNS runs;"
echo "\"old\" is $revision, \"new\" this tree"
echo
printf '%-10s %8s %8s %6s %12s %12s %6s\n' shape "old ms" "new ms" new/old \
  "old MiB" "new MiB" new/old
for shape in "${SHAPES[@]}"; do
  old_ms=$(awk -v s="$shape" '$1 == s { print $2 }' "$work/old.txt" | median)
  new_ms=$(awk -v s="$shape" '$1 == s { print $2 }' "$work/new.txt" | median)
  old_kib=$(awk -v s="$shape" '$1 == s { print $3 }' "$work/old.txt" | median)
  new_kib=$(awk -v s="$shape" '$1 == s { print $3 }' "$work/new.txt" | median)
  awk -v s="$shape" -v a="$old_ms" -v b="$new_ms" -v c="$old_kib" -v d="$new_kib" \
    'BEGIN { printf "%-10s %8.1f %8.1f %6.2f %12.1f %12.1f %6.2f\n", s, a, b, b / a,
      c / 1024, d / 1024, (c > 0 ? d / c : 0) }'
done

if [ "$QUALITY" != 0 ]; then
  build src "$work/quality" bench/simplify_quality.cc
  echo
  echo "deviations from the line, this tree against Douglas-Peucker (DP)"
  "$work/quality"
fi
