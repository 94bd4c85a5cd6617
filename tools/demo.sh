#!/usr/bin/env bash
# ./run demo: creates the demo database (and, as the station grows, starts the simulated station).
set -euo pipefail
BUILD="$1"; shift || true
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DATA="$ROOT/demo-data"
mkdir -p "$DATA"
"$BUILD/bin/kapro-db" init "$DATA/demo.db" --demo --force
echo "Demo database: $DATA/demo.db"
