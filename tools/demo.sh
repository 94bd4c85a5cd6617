#!/usr/bin/env bash
# ./run demo [--boxes N] [--server]: a whole simulated station on the demo database (demo-data/demo.db).
#   line 1 (scale station): scale on TCP 127.0.0.1:4001, pre-label reader on demo-data/tty-leitor
#   line 2 (conveyor "Asuan"): simulated PLC on TCP 127.0.0.1:48400, reached by the simulator tag library
#   labels go to the simulated network label printer on TCP 127.0.0.1:49100, which appends each label
#   to demo-data/impressora.prn (its commands: demo-data/impressora.fifo, e.g. "status paper-out")
# With a display (and without --boxes) the production screen opens for an operator; the reader sends
# the line 1 pre-labels once the station has started weighing. Without a display, or with --boxes N,
# the station runs headless: N boxes on line 1, then N boxes on line 2, and the day's production log
# is printed. One demo at a time uses demo-data/; the station and the simulators stop with the
# script, on Ctrl-C and SIGTERM too. The station's own output goes to demo-data/kapro-host.log.
# With --server the demo plant lives on a private PostgreSQL server that the demo starts (in
# demo-data/pgcluster, or under /tmp when run as root) and stops: two stations, ESTACAO-L1 on line 1
# and ESTACAO-L2 on line 2, run at the same time with the autopilot, N boxes each (default 3), and
# the shared production log of both is printed. Their output goes to demo-data/kapro-host-L1.log
# and demo-data/kapro-host-L2.log.
set -euo pipefail
BUILD="$1"; shift || true
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BIN="$BUILD/bin"
DATA="$ROOT/demo-data"
DB="$DATA/demo.db"
PRINTER="$DATA/impressora.prn"
HOST_LOG="$DATA/kapro-host.log"
SCALE_PORT=4001
PRINTER_PORT=49100
PLC_PORT=48400
BOXES=""
SERVER=0
while [ $# -gt 0 ]; do
    case "$1" in
        --boxes) BOXES="${2:?--boxes needs a number}"; shift 2 ;;
        --server) SERVER=1; shift ;;
        -h|--help) echo "usage: ./run demo [--boxes N] [--server]"; exit 0 ;;
        *) echo "./run demo: unexpected argument: $1" >&2; echo "usage: ./run demo [--boxes N] [--server]" >&2; exit 2 ;;
    esac
done
HEADLESS=0
if [ -n "$BOXES" ] || [ "$SERVER" -eq 1 ] || [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    HEADLESS=1
    BOXES="${BOXES:-3}"
    if ! [[ "$BOXES" =~ ^[0-9]+$ ]] || [ "$BOXES" -lt 1 ] || [ "$BOXES" -gt 10 ]; then
        echo "--boxes: 1 to 10 (the demo has 10 pre-labels per line)" >&2
        exit 2
    fi
    export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
fi
mkdir -p "$DATA"

# --- One demo at a time --------------------------------------------------------------------------
# Every process started below inherits the locked descriptor, so a station that outlived its script
# still keeps a second demo away from its database.
exec 9> "$DATA/demo.lock"
if ! flock -n 9; then
    echo "./run demo: another demo is running on $DATA (its database, devices and ports)." >&2
    echo "Stop it first (Ctrl-C in its terminal, or close its screen), then run again." >&2
    exit 1
fi

# --- Processes: the station and the simulators stop with this script ------------------------------
PIDS=()  # simulators
HOST=""  # the running station
HOST2="" # the second station (--server)
PG_DIR="" # the private server's folder (--server)
stop() { # $1: pid; ends it and waits for it
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
cleanup() {
    trap '' INT TERM HUP # a second Ctrl-C does not cut the clean-up short
    [ -n "$HOST" ] && stop "$HOST"
    [ -n "$HOST2" ] && stop "$HOST2"
    for pid in "${PIDS[@]}"; do
        stop "$pid"
    done
    if [ -n "$PG_DIR" ]; then
        "$ROOT/tools/pgcluster.sh" stop "$PG_DIR" || true
        case "$PG_DIR" in /tmp/kapro-demo-pg.*) rm -rf "$PG_DIR" ;; esac
    fi
}
trap cleanup EXIT
trap 'echo; echo "Demo interrupted: stopping the station and the simulators."; exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP # the terminal closed

# Waits until the file holds a line with the text; fails when the process ends first or after the
# timeout (seconds, 0: none).
wait_for_line() { # $1: file, $2: text, $3: pid, $4: timeout
    local waited=0
    until grep -q "$2" "$1" 2>/dev/null; do
        kill -0 "$3" 2>/dev/null || return 1
        [ "$4" -gt 0 ] && [ "$waited" -ge $(($4 * 10)) ] && return 1
        sleep 0.1
        waited=$((waited + 1))
    done
}

# The devices that listen on fixed ports start before the database is touched: a port already taken
# ends the demo here, with the simulator's own message.
start_failed() { # $1: what, $2: port, $3: log
    echo "./run demo: cannot start the $1: TCP port $2 is already in use by another program." >&2
    echo "  $(head -n 1 "$3")" >&2
    echo "Free the port (another demo or simulator still running?) and run again." >&2
    exit 1
}
"$BIN/kapro-sim" scale --tcp "$SCALE_PORT" --weight 20.5 > "$DATA/balanca.log" 2>&1 &
PIDS+=($!)
wait_for_line "$DATA/balanca.log" "scale: tcp" $! 10 || start_failed "scale of line 1" "$SCALE_PORT" "$DATA/balanca.log"

# The label printer answers its status query; its status is changed on its named pipe.
PRINTER_FIFO="$DATA/impressora.fifo"
rm -f "$PRINTER_FIFO" "$PRINTER"; mkfifo "$PRINTER_FIFO"
"$BIN/kapro-sim" printer --port "$PRINTER_PORT" --out "$PRINTER" < "$PRINTER_FIFO" > "$DATA/impressora.log" 2>&1 &
PIDS+=($!)
exec 5> "$PRINTER_FIFO"
wait_for_line "$DATA/impressora.log" "listening" $! 10 || start_failed "label printer" "$PRINTER_PORT" "$DATA/impressora.log"

# The PLC takes its readings on standard input (a named pipe kept open by this script).
PLC_FIFO="$DATA/plc.fifo"
rm -f "$PLC_FIFO"; mkfifo "$PLC_FIFO"
"$BIN/kapro-sim" plc --port "$PLC_PORT" --server Kapro.Simulador.OPC --tag-read ESTEIRA1.LEITURA \
    --tag-ident ESTEIRA1.IDENTIFICADOR --tag-write ESTEIRA1.CONFIRMACAO < "$PLC_FIFO" > "$DATA/plc.log" 2>&1 &
PIDS+=($!)
exec 4> "$PLC_FIFO"
wait_for_line "$DATA/plc.log" "listening" $! 10 || start_failed "PLC of line 2" "$PLC_PORT" "$DATA/plc.log"
export KAPRO_SIM_PLC="127.0.0.1:$PLC_PORT"

# The reader takes codes on standard input too.
READER_FIFO="$DATA/leitor.fifo"
rm -f "$READER_FIFO"; mkfifo "$READER_FIFO"
"$BIN/kapro-sim" reader --link "$DATA/tty-leitor" --stdin --delay 0 --interval 200 < "$READER_FIFO" \
    > "$DATA/leitor.log" 2>&1 &
PIDS+=($!)
exec 3> "$READER_FIFO"
wait_for_line "$DATA/leitor.log" "reader: pty" $! 10 || { echo "the reader did not start (see $DATA/leitor.log)" >&2; exit 1; }

# --- Database ------------------------------------------------------------------------------------
ROLE_ARGS=()
if [ "$SERVER" -eq 1 ]; then
    # A new private server each time; as root it belongs to an unprivileged user, who must reach
    # its folder.
    PG_DIR="$DATA/pgcluster"
    if [ "$(id -u)" -eq 0 ] && ! runuser -u postgres -- test -x "$DATA" 2>/dev/null; then
        PG_DIR="$(mktemp -d /tmp/kapro-demo-pg.XXXXXX)"
        chmod 755 "$PG_DIR"
    fi
    "$ROOT/tools/pgcluster.sh" stop "$PG_DIR" 2>/dev/null || true
    rm -rf "$PG_DIR/data"
    DB="$("$ROOT/tools/pgcluster.sh" start "$PG_DIR")"
    echo "Private PostgreSQL server: $DB (log: $PG_DIR/server.log)"
    # The role password of the demo server's stations; no settings file is written for a server.
    export KAPRO_ROLE_PASSWORD="${KAPRO_ROLE_PASSWORD:-DEMOSERVIDOR2026}"
elif [ -z "${KAPRO_ROLE_PASSWORD:-}" ] && [ -f "$DB.kapro.ini" ]; then
    # Keep the role password of an earlier demo database (its settings file beside the database).
    ROLE_ARGS=(--role-password-file "$DB.kapro.ini")
fi
# A file is replaced at every run; the demo's private server is new each time.
FORCE=(--force)
[ "$SERVER" -eq 1 ] && FORCE=()
"$BIN/kapro-db" init "$DB" --demo "${FORCE[@]}" "${ROLE_ARGS[@]}"
echo "Demo database: $DB"
# The stations' lasting log (a line per box, ERRO for what stops or pauses the line) and their journal
# of readings the database could not take live in the demo's folder, one folder per station.
export KAPRO_LOG_DIR="$DATA/logs"
if [ "$SERVER" -eq 1 ]; then
    echo "Station logs: $KAPRO_LOG_DIR/ESTACAO-L1/kapro-estacao.log and $KAPRO_LOG_DIR/ESTACAO-L2/kapro-estacao.log"
else
    echo "Station log: $KAPRO_LOG_DIR/kapro-estacao.log"
fi
sql() { "$BIN/kapro-db" sql "$DB" "$1"; }
values() { sql "$1" | tail -n +2; } # without the header line

# Pre-label codes: product (9 digits), pre-label id (10), "110", pieces (2), "0".
CODE="to_char(p.codigo_produto, 'FM000000000') || to_char(pe.id_pre_etiqueta, 'FM0000000000') || '110' || to_char(pe.pecas, 'FM00') || '0'"
codes() { # $1: first pre-label, $2: last
    values "select $CODE codigo from kapro_pcp.pre_etiqueta pe, kapro_ven.produto p where p.sequencial_produto = pe.sequencial_produto and pe.id_pre_etiqueta between $1 and $2 order by pe.id_pre_etiqueta"
}
log_rows() { values "select count(*) from kapro_pcp.producao_automatica where id_linha_producao = 1"; } # line 1's

sql "update kapro_pcp.parametro_balanca set porta_impressora_1 = 'tcp://127.0.0.1:$PRINTER_PORT'" > /dev/null
: > "$HOST_LOG"
BOXES_PER_LINE="${BOXES:-10}"
LINE1_CODES="$(codes 1 "$BOXES_PER_LINE")"
# Line 2 readings: the pre-label code, the weight in grams (6 digits) and "g": 32 characters.
LINE2_READINGS="$(i=0; for code in $(codes 31 $((30 + BOXES_PER_LINE))); do
    printf '%s%06dg\n' "$code" $((20400 + 10 * i)); i=$((i + 1)); done)"
echo "Line 1: the reader sends these pre-labels, one per box:"
printf '  %s\n' $LINE1_CODES
echo "Line 2: the PLC publishes these readings (pre-label, then the weight in grams):"
printf '  %s\n' $LINE2_READINGS
# (On a server the PLC gets them once both stations run: see below.)
[ "$SERVER" -eq 1 ] || printf '%s\n' $LINE2_READINGS >&4

# Scans one code and waits for its production-log row (the weighing window is 3 s), then gives the
# station a moment to print the label before the next scan.
scan() { # $1: code
    local before; before="$(log_rows)"
    echo "$1" >&3
    for _ in $(seq 1 40); do
        sleep 0.5
        [ "$(log_rows)" -gt "$before" ] && break
    done
    sleep 1.5
}

# Only the station's own lines reach the console; Qt's start-up notes stay in the log.
host_lines() { # $1: first line of the log to look at
    tail -n +"$1" "$HOST_LOG" | grep -E '^(kapro-host|autopilot):' || true
}

if [ "$HEADLESS" -eq 0 ]; then
    "$BIN/kapro-host" --db "$DB" --no-modal >> "$HOST_LOG" 2>&1 &
    HOST=$!
    echo
    echo "The production screen is open: pick \"LINHA 1\" and press \"Iniciar\" (or F10); the reader"
    echo "sends the pre-labels once the station is weighing. \"LINHA 2\" takes the PLC's readings."
    echo "Close the screen (or press Ctrl-C here) to end the demo. Station log: $HOST_LOG"
    if wait_for_line "$DATA/balanca.log" "scale: client connected" "$HOST" 0; then
        sleep 2 # the station clears the reader's buffers when it opens the port
        for code in $LINE1_CODES; do
            kill -0 "$HOST" 2>/dev/null || break
            echo "Reader: $code"
            scan "$code"
        done
    fi
    status=0
    wait "$HOST" || status=$?
    HOST=""
    host_lines 1
    exit "$status"
fi

feed_line1() {
    for code in $LINE1_CODES; do
        scan "$code"
    done
}
production_log() { # on a server, with the station that recorded each box
    local station=""
    [ "$SERVER" -eq 1 ] && station="(select le.nome_terminal from kapro_pcp.lote_entrada le where le.id_lote_entrada = pa.id_lote_entrada) estacao, "
    sql "select pa.id_producao_automatica id, pa.id_linha_producao linha, pa.id_pre_etiqueta pre_etiqueta, (select le.numero_caixa from kapro_pcp.lote_entrada le where le.id_lote_entrada = pa.id_lote_entrada) caixa, ${station}(select le.peso from kapro_pcp.lote_entrada le where le.id_lote_entrada = pa.id_lote_entrada) peso, pa.mensagem_erro mensagem from kapro_pcp.producao_automatica pa where trunc(pa.data_criacao) = trunc(sysdate) order by pa.id_producao_automatica"
}

# --- Server: two stations at once, one per line --------------------------------------------------
if [ "$SERVER" -eq 1 ]; then
    # The demo's station row becomes line 1's station (its reader in demo-data/); line 2's station
    # gets a row of its own: the printer and the PLC's tags.
    sql "update kapro_pcp.parametro_balanca set estacao = 'ESTACAO-L1'" > /dev/null
    "$BIN/kapro-db" station set "$DB" ESTACAO-L1 "reader.port=$DATA/tty-leitor" > /dev/null
    "$BIN/kapro-db" station set "$DB" ESTACAO-L2 --new "printer.port1=tcp://127.0.0.1:$PRINTER_PORT" plc.protocol=OPC \
        plc.server=Kapro.Simulador.OPC plc.tag_ident=ESTEIRA1.IDENTIFICADOR plc.tag_read=ESTEIRA1.LEITURA \
        plc.tag_ack=ESTEIRA1.CONFIRMACAO > /dev/null
    LOG1="$DATA/kapro-host-L1.log"
    LOG2="$DATA/kapro-host-L2.log"
    : > "$LOG1"
    : > "$LOG2"
    # Each autopilot counts the rows of both stations from its start, so both wait for all boxes, and
    # the lines are fed only once both stations run.
    rows=$((2 * BOXES))
    echo
    echo "Two stations on the server at once: ESTACAO-L1 on line 1 (scale and reader), ESTACAO-L2 on line 2 (PLC)..."
    ClientName=ESTACAO-L1 KAPRO_LOG_DIR="$KAPRO_LOG_DIR/ESTACAO-L1" "$BIN/kapro-host" --db "$DB" --no-modal --autopilot-line "LINHA 1" \
        --autopilot-rows "$rows" --autopilot-timeout 180 >> "$LOG1" 2>&1 &
    HOST=$!
    ClientName=ESTACAO-L2 KAPRO_LOG_DIR="$KAPRO_LOG_DIR/ESTACAO-L2" "$BIN/kapro-host" --db "$DB" --no-modal --autopilot-line "LINHA 2" \
        --autopilot-rows "$rows" --autopilot-timeout 180 >> "$LOG2" 2>&1 &
    HOST2=$!
    if ! wait_for_line "$LOG1" "autopilot: started" "$HOST" 60 || ! wait_for_line "$LOG2" "autopilot: started" "$HOST2" 60; then
        echo "./run demo --server: a station did not start (see $LOG1 and $LOG2)" >&2
        exit 1
    fi
    printf '%s\n' $LINE2_READINGS >&4
    feed_line1
    status=0
    wait "$HOST" || status=$?
    HOST=""
    wait "$HOST2" || status=$?
    HOST2=""
    grep -E '^(kapro-host|autopilot):' "$LOG1" | sed 's/^/ESTACAO-L1 /' || true
    grep -E '^(kapro-host|autopilot):' "$LOG2" | sed 's/^/ESTACAO-L2 /' || true
    echo
    echo "Production log of the day, shared by both stations:"
    production_log
    exit "$status"
fi

# --- Headless: the autopilot runs each line ------------------------------------------------------
run_line() { # $1: line text, $2: boxes, $3: function that feeds the line (optional)
    local status=0 from
    from=$(($(wc -l < "$HOST_LOG") + 1))
    "$BIN/kapro-host" --db "$DB" --no-modal --autopilot-line "$1" --autopilot-rows "$2" \
        --autopilot-timeout 120 >> "$HOST_LOG" 2>&1 &
    HOST=$!
    if [ -n "${3:-}" ]; then
        wait_for_line "$HOST_LOG" "autopilot: started" "$HOST" 20 && "$3"
    fi
    wait "$HOST" || status=$?
    HOST=""
    host_lines "$from"
    return "$status"
}
echo
echo "Line 1: $BOXES boxes through the scale and the reader..."
run_line "LINHA 1" "$BOXES" feed_line1
echo "Line 2: $BOXES boxes from the conveyor PLC..."
run_line "LINHA 2" "$BOXES"

echo
echo "Production log of the day:"
production_log
echo
echo "Label printer: $(grep -c '^printer: label' "$DATA/impressora.log") labels in $PRINTER, the last one:"
awk 'BEGIN { RS = "\\^XA" } { last = $0 } END { printf "^XA%s", last }' "$PRINTER"
