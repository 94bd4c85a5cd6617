#!/usr/bin/env bash
# ./run demo [--boxes N]: a whole simulated station on the demo database (demo-data/demo.db).
#   line 1 (scale station): scale on TCP 127.0.0.1:4001, pre-label reader on demo-data/tty-leitor
#   line 2 (conveyor "Asuan"): simulated PLC reached by the simulator tag library
#   labels go to the printer file demo-data/impressora.prn
# With a display (and without --boxes) the production screen opens for an operator. Without a
# display, or with --boxes N, the station runs headless: N boxes on line 1, then N boxes on line 2,
# and the day's production log is printed. The simulators always stop when the script ends.
set -euo pipefail
BUILD="$1"; shift || true
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BIN="$BUILD/bin"
DATA="$ROOT/demo-data"
DB="$DATA/demo.db"
PRINTER="$DATA/impressora.prn"
BOXES=""
while [ $# -gt 0 ]; do
    case "$1" in
        --boxes) BOXES="${2:?--boxes needs a number}"; shift 2 ;;
        *) echo "usage: ./run demo [--boxes N]" >&2; exit 2 ;;
    esac
done
HEADLESS=0
if [ -n "$BOXES" ] || [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    HEADLESS=1
    BOXES="${BOXES:-3}"
    if ! [[ "$BOXES" =~ ^[0-9]+$ ]] || [ "$BOXES" -lt 1 ] || [ "$BOXES" -gt 10 ]; then
        echo "--boxes: 1 to 10 (the demo has 10 pre-labels per line)" >&2
        exit 2
    fi
    export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
fi
mkdir -p "$DATA"

# --- Database ------------------------------------------------------------------------------------
# Keep the role password of an earlier demo database (its settings file beside the database).
ROLE_ARGS=()
if [ -z "${KAPRO_ROLE_PASSWORD:-}" ] && [ -f "$DB.kapro.ini" ]; then
    ROLE_ARGS=(--role-password-file "$DB.kapro.ini")
fi
"$BIN/kapro-db" init "$DB" --demo --force "${ROLE_ARGS[@]}"
echo "Demo database: $DB"
sql() { "$BIN/kapro-db" sql "$DB" "$1"; }
values() { sql "$1" | tail -n +2; } # without the header line

# Pre-label codes: product (9 digits), pre-label id (10), "110", pieces (2), "0".
CODE="to_char(p.codigo_produto, 'FM000000000') || to_char(pe.id_pre_etiqueta, 'FM0000000000') || '110' || to_char(pe.pecas, 'FM00') || '0'"
codes() { # $1: first pre-label, $2: last
    values "select $CODE codigo from kapro_pcp.pre_etiqueta pe, kapro_ven.produto p where p.sequencial_produto = pe.sequencial_produto and pe.id_pre_etiqueta between $1 and $2 order by pe.id_pre_etiqueta"
}
log_rows() { values "select count(*) from kapro_pcp.producao_automatica"; }

# --- Simulated devices ---------------------------------------------------------------------------
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

: > "$PRINTER" # the printer sink: the station writes each label to this file
"$BIN/kapro-sim" scale --tcp 4001 --weight 20.5 > "$DATA/balanca.log" 2>&1 &
PIDS+=($!)

# The reader takes codes on standard input (a named pipe kept open by this script).
READER_FIFO="$DATA/leitor.fifo"
rm -f "$READER_FIFO"; mkfifo "$READER_FIFO"
"$BIN/kapro-sim" reader --link "$DATA/tty-leitor" --stdin --delay 0 --interval 200 < "$READER_FIFO" \
    > "$DATA/leitor.log" 2>&1 &
PIDS+=($!)
exec 3> "$READER_FIFO"

# Line 2 readings: the pre-label code, the weight in grams (6 digits) and "g": 32 characters.
PLC_READINGS="$DATA/leituras-plc.txt"
plc_readings() { # $1: how many (pre-labels 31 on)
    local i=0 code
    for code in $(codes 31 $((30 + $1))); do
        printf '%s%06dg\n' "$code" $((20400 + 10 * i))
        i=$((i + 1))
    done
}
plc_readings "${BOXES:-10}" > "$PLC_READINGS"
export KAPRO_SIM_PLC=127.0.0.1:48400
"$BIN/kapro-sim" plc --port 48400 --server Kapro.Simulador.OPC --tag-read ESTEIRA1.LEITURA \
    --tag-ident ESTEIRA1.IDENTIFICADOR --tag-write ESTEIRA1.CONFIRMACAO \
    --file "$PLC_READINGS" > "$DATA/plc.log" 2>&1 &
PIDS+=($!)
sleep 1
for pid in "${PIDS[@]}"; do
    kill -0 "$pid" 2>/dev/null || { echo "a simulator did not start (see $DATA/*.log)" >&2; exit 1; }
done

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

if [ "$HEADLESS" -eq 0 ]; then
    echo "Station ready. Line 1: scans every 6 s; line 2: the PLC publishes 10 readings. Close the screen to end."
    (
        for code in $(codes 1 10); do
            sleep 6
            echo "$code" >&3
        done
    ) &
    PIDS+=($!)
    "$BIN/kapro-host" --db "$DB" --no-modal
    exit 0
fi

# --- Headless: the autopilot runs each line ------------------------------------------------------
run_line() { # $1: line text, $2: boxes, $3: function that feeds the line (optional)
    local out="$DATA/host-$2-$RANDOM.log" host status=0
    "$BIN/kapro-host" --db "$DB" --no-modal --autopilot-line "$1" --autopilot-rows "$2" \
        --autopilot-timeout 120 > "$out" 2>&1 &
    host=$!
    if [ -n "${3:-}" ]; then
        for _ in $(seq 1 100); do
            grep -q "autopilot: started" "$out" && break
            kill -0 "$host" 2>/dev/null || break
            sleep 0.2
        done
        "$3"
    fi
    wait "$host" || status=$?
    cat "$out"
    return "$status"
}
feed_line1() {
    for code in $(codes 1 "$BOXES"); do
        scan "$code"
    done
}

echo "Line 1: $BOXES boxes through the scale and the reader..."
run_line "LINHA 1" "$BOXES" feed_line1
echo "Line 2: $BOXES boxes from the conveyor PLC..."
run_line "LINHA 2" "$BOXES"

echo
echo "Production log of the day:"
sql "select pa.id_producao_automatica id, pa.id_linha_producao linha, pa.id_pre_etiqueta pre_etiqueta, (select le.numero_caixa from kapro_pcp.lote_entrada le where le.id_lote_entrada = pa.id_lote_entrada) caixa, (select le.peso from kapro_pcp.lote_entrada le where le.id_lote_entrada = pa.id_lote_entrada) peso, pa.mensagem_erro mensagem from kapro_pcp.producao_automatica pa where trunc(pa.data_criacao) = trunc(sysdate) order by pa.id_producao_automatica"
echo
# The printer port is a file: each label replaces the previous one.
echo "Label printer file $PRINTER: $(wc -c < "$PRINTER") bytes (the last label):"
cat "$PRINTER"
