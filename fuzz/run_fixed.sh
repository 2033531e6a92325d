#!/bin/sh
# Runs a fuzz target from its corpus for a fixed number of inputs from a
# fixed seed, twice at once, each in a fresh work folder, and fails when a
# run fails or the two end on different figures (coverage, features, inputs
# kept). Values the target compares feed the fuzzer's choices, and some of
# them are addresses: so the comparisons are not traced here (-use_cmp=0;
# `make fuzz` traces them), and the address space is laid out the same every
# run where the system allows it, for code that branches on an address.
# Leaks are looked for once, when a run ends (-detect_leaks=0), not after
# each input: that check runs an input again, as one more of the inputs
# counted, when the process made more allocations than frees while the input
# ran, and it counts those of libFuzzer's own memory-watching thread too,
# made whenever the system starts that thread. Under load the two runs would
# repeat different inputs and end apart.
# No input is reported as slow (-report_slow_units past any time a run
# takes): the report writes the input out through string code the target's
# coverage counts, after its figures are taken, so a run that a busy machine
# slowed would end on more coverage.
# Usage: run_fixed.sh <work folder> <target> <runs> <corpus>
set -u
work=$1
target=$2
runs=$3
corpus=$4
fixed=""
if setarch -R true 2>/dev/null; then fixed="setarch -R"; fi
run() {
    rm -rf "$work/$1" && mkdir -p "$work/$1" &&
        $fixed "$target" -seed=1 -runs="$runs" -reload=0 -use_cmp=0 -detect_leaks=0 \
            -report_slow_units=100000 -rss_limit_mb=2048 -print_final_stats=1 \
            "$work/$1" "$corpus" >"$work/$1.log" 2>&1
}
figures() {
    grep -E '^#[0-9]+[[:space:]]+DONE' "$work/$1.log" | sed -E 's/ exec\/s: [0-9]+//; s/ rss: [0-9]+Mb//'
}
run 1 &
first=$!
run 2
second=$?
wait $first
first=$?
cat "$work/1.log"
if [ $first -ne 0 ] || [ $second -ne 0 ]; then
    cat "$work/2.log"
    exit 1
fi
if [ -z "$fixed" ]; then
    echo "run_fixed: the address space cannot be fixed here; the runs are not compared"
elif [ -z "$(figures 1)" ] || [ "$(figures 1)" != "$(figures 2)" ]; then
    echo "run_fixed: the same inputs ended differently:"
    figures 1
    figures 2
    exit 1
fi
