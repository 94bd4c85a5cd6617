#!/usr/bin/env bash
# CPU use of a running process over a period, in percent of one core, from /proc/PID/stat
# (user + system time of all its threads). Usage: tools/cpu-idle.sh PID [SECONDS]
set -euo pipefail
pid="$1"; secs="${2:-10}"
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
a=$(ticks); sleep "$secs"; b=$(ticks)
awk -v d=$((b - a)) -v hz="$hz" -v s="$secs" 'BEGIN { printf "%.2f %% of one core over %d s\n", 100 * d / hz / s, s }'
