#!/usr/bin/env bash
# The shipped systemd unit passes `systemd-analyze verify` as the station's account would load it,
# with the program path of the installation (/opt/kapro/bin) pointed at this build's programs.
# Exit 77 (skipped) where systemd is not installed.
set -euo pipefail
SOURCE="$1"
BIN="$2"
if ! command -v systemd-analyze >/dev/null; then
    echo "systemd-analyze is not installed: unit files not verified"
    exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
for unit in "$SOURCE"/packaging/systemd/*.service; do
    sed "s|/opt/kapro/bin/|$BIN/|g" "$unit" >"$work/$(basename "$unit")"
    # verify reports problems on stderr, some of them with status 0: any output is a failure.
    if ! out="$(XDG_RUNTIME_DIR="$work/runtime" systemd-analyze --user verify "$work/$(basename "$unit")" 2>&1)" ||
        [ -n "$out" ]; then
        echo "$(basename "$unit"):"
        echo "$out"
        exit 1
    fi
    echo "$(basename "$unit"): ok"
done
