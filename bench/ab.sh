#!/usr/bin/env bash
# Compares two builds side by side on a noisy machine: runs the same
# benchmark command from build folder A and from build folder B in
# alternated, pinned rounds and prints each round's ratio B/A and the
# median, so that a figure is read as a ratio taken in one phase.
#
#   bench/ab.sh [options] A B CMD [ARGS...]
#
# CMD is a path relative to each build folder (bench/bench_board) or a
# command found on PATH; it runs with the build folder as its first
# argument's base (the folder's copy of CMD is the one run).
#
# Options:
#   -n N       rounds (default 7)
#   -c CPU     core to pin to (default 3)
#   -m REGEX   figure to read from the output: the first match's first
#              group, a number with an optional k/M/G suffix; higher is
#              better. Without -m the figure is the command's CPU time
#              (user + system), lower is better.
#   -l         the -m figure is lower-better (a time)
#
# The ratio printed is "B faster than A" in both modes: above 1 means B wins.
set -euo pipefail
rounds=7
cpu=3
metric=
lower=0
while getopts "n:c:m:l" opt; do
  case $opt in
    n) rounds=$OPTARG ;;
    c) cpu=$OPTARG ;;
    m) metric=$OPTARG ;;
    l) lower=1 ;;
    *) echo "usage: $0 [-n rounds] [-c cpu] [-m regex] [-l] A B CMD [ARGS...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -lt 3 ]; then
  echo "usage: $0 [-n rounds] [-c cpu] [-m regex] [-l] A B CMD [ARGS...]" >&2
  exit 2
fi
a=$(cd "$1" && pwd)
b=$(cd "$2" && pwd)
shift 2
cmd=$1
shift

exec /usr/bin/python3 - "$rounds" "$cpu" "$metric" "$lower" "$a" "$b" "$cmd" "$@" <<'EOF'
import os, re, resource, statistics, subprocess, sys

rounds, cpu, metric, lower = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4] == "1"
a, b, cmd, args = sys.argv[5], sys.argv[6], sys.argv[7], sys.argv[8:]
scale = {"": 1.0, "k": 1e3, "M": 1e6, "G": 1e9}

def figure(build):
    exe = os.path.join(build, cmd)
    if not os.path.exists(exe):
        exe = cmd
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    out = subprocess.run(["taskset", "-c", cpu, exe] + args, cwd=build,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if out.returncode != 0:
        sys.exit(f"{exe} failed with status {out.returncode}:\n{out.stdout[-2000:]}")
    if not metric:
        return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    m = re.search(metric, out.stdout)
    if not m:
        sys.exit(f"no match for {metric!r} in the output of {exe}:\n{out.stdout[-2000:]}")
    text = m.group(1)
    suffix = text[-1] if text[-1] in scale else ""
    value = float(text[:-1] if suffix else text) * scale[suffix]
    if len(m.groups()) > 1 and m.group(2) in scale:
        value *= scale[m.group(2)]
    return value

ratios = []
for r in range(rounds):
    # Alternate which build goes first, so a phase change favours neither.
    order = [(a, "A"), (b, "B")] if r % 2 == 0 else [(b, "B"), (a, "A")]
    got = {}
    for build, name in order:
        got[name] = figure(build)
    better_low = lower or not metric
    ratio = got["A"] / got["B"] if better_low else got["B"] / got["A"]
    ratios.append(ratio)
    print(f"round {r + 1}: A {got['A']:.4g}  B {got['B']:.4g}  B/A {ratio:.3f}", flush=True)
print(f"median ratio over {rounds} rounds (B faster than A above 1): {statistics.median(ratios):.3f}")
EOF
