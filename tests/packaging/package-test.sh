#!/usr/bin/env bash
# The station's Debian package as a station gets it: built from this build's programs, it holds the
# station's files only, depends on run-time libraries only, and its programs run from a scratch root
# (dpkg -x) with the module and the database layer found beside them. Exit 77 (skipped) without
# cpack or dpkg-deb.
set -euo pipefail
BUILD="$1"
for tool in cpack dpkg-deb dpkg-shlibdeps; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is not installed: package not built"
        exit 77
    fi
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$BUILD" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb="$(ls "$work"/out/kapro-station_*.deb)"

files="$(dpkg-deb -c "$deb" | awk '$6 !~ /\/$/ { print $6 }' | sort)"
expected="./opt/kapro/bin/kapro-db
./opt/kapro/bin/kapro-host
./opt/kapro/bin/libkapro_db.so
./opt/kapro/bin/libproducao.so
./usr/lib/systemd/user/kapro-station.service
./usr/share/kapro/99-kapro-serial.rules
./usr/share/kapro/station.env"
if [ "$files" != "$expected" ]; then
    echo "package files:"; echo "$files"; echo "expected:"; echo "$expected"
    exit 1
fi

depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for needed in libqt6core6 libqt6widgets6 libsqlite3-0 libpq5; do
    grep -q "$needed" <<<"$depends" || { echo "missing dependency: $needed"; exit 1; }
done
if grep -Eq -- '-dev\b|gtest|gmock|benchmark|postgresql|cups-bsd|clang|socat|xvfb' <<<"$depends"; then
    echo "a build or test package among the dependencies"
    exit 1
fi

dpkg -x "$deb" "$work/root"
bin="$work/root/opt/kapro/bin"
# (Each output is taken whole first: grep -q ending early would fail the pipe under pipefail.)
help="$("$bin/kapro-host" --help)"
grep -q -- "--db CAMINHO" <<<"$help" || { echo "kapro-host --help: $help"; exit 1; }
init="$(KAPRO_ROLE_PASSWORD=SENHA1 "$bin/kapro-db" init "$work/station.db")"
grep -q "Banco de dados criado" <<<"$init" || { echo "kapro-db init: $init"; exit 1; }
version="$("$bin/kapro-db" sql "$work/station.db" "select count(*) n from kapro.versao_esquema")"
grep -qx 1 <<<"$version" || { echo "kapro-db sql: $version"; exit 1; }
# The installed programs take the module and the database layer from their own folder.
libraries="$(ldd "$bin/kapro-host")"
grep -q "$bin/libkapro_db.so" <<<"$libraries" || { echo "kapro-host: $libraries"; exit 1; }
echo "package: ok ($(basename "$deb"))"
