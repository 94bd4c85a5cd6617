#!/usr/bin/env bash
# Every program's --help prints its usage on stdout and exits 0; a wrong option or word is named on
# stderr with status 2 (kapro-sim's subcommands: 1, as their option parser ends), and nothing runs.
set -uo pipefail
ROOT="$1"
BIN="$2"
failed=0
# expect STATUS TEXT-ON-OUT TEXT-ON-ERR COMMAND...: empty texts are not looked for.
expect() {
    local status="$1" out="$2" err="$3"
    shift 3
    local o e s
    o="$("$@" 2>"$work/err")"
    s=$?
    e="$(cat "$work/err")"
    if [ "$s" -ne "$status" ] || { [ -n "$out" ] && ! grep -qF -- "$out" <<<"$o"; } ||
        { [ -n "$err" ] && ! grep -qF -- "$err" <<<"$e"; }; then
        echo "FAILED: $* -> status $s (expected $status)"
        echo "  stdout: $(head -c 300 <<<"$o")"
        echo "  stderr: $(head -c 300 <<<"$e")"
        failed=1
    fi
}
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

expect 0 "uso: kapro-db" "" "$BIN/kapro-db" --help
expect 2 "" "opção desconhecida para init: --forse" "$BIN/kapro-db" init "$work/x.db" --forse
expect 2 "" "comando desconhecido: station sett" "$BIN/kapro-db" station sett "$work/x.db" X
expect 2 "" "argumento a mais para station show: extra" "$BIN/kapro-db" station show "$work/x.db" X extra
expect 0 "uso: kapro-host" "" "$BIN/kapro-host" --help
expect 2 "" "opção desconhecida: --dbb" "$BIN/kapro-host" --dbb x
expect 0 "usage: kapro-sim" "" "$BIN/kapro-sim" --help
expect 2 "" "unknown subcommand: scales" "$BIN/kapro-sim" scales
expect 0 "Usage:" "" "$BIN/kapro-sim" scale --help
expect 1 "" "Unknown option 'wieght'" "$BIN/kapro-sim" scale --wieght 1
[ -x "$BIN/kapro-crash-test" ] && expect 0 "usage: kapro-crash-test" "" "$BIN/kapro-crash-test" --help
[ -x "$BIN/kapro-fault-test" ] && expect 0 "usage: kapro-fault-test" "" "$BIN/kapro-fault-test" --help
expect 0 "usage: ./run" "" "$ROOT/run" --help
expect 2 "" "tests: unexpected argument: --sanitise" "$ROOT/run" tests --sanitise
expect 2 "" "build: unexpected argument: extra" "$ROOT/run" build extra
expect 2 "" "unknown command: biuld" "$ROOT/run" biuld
expect 2 "" "bench: unknown benchmark: nope" "$ROOT/run" bench nope
expect 0 "usage: ./run demo" "" "$ROOT/tools/demo.sh" "$work" --help
expect 2 "" "unexpected argument: --boxs" "$ROOT/tools/demo.sh" "$work" --boxs 3
[ "$failed" -eq 0 ] && echo "command lines: ok"
exit "$failed"
