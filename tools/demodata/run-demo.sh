#!/usr/bin/env bash
# Sets up this machine and starts the main program on the demo: as root on a fresh Debian 12 it
# installs the packages (.ci/packages) first; a user who has them skips that. It builds the
# programs, makes the demo database on the embedded default when there is none yet, prints the
# logins and starts Jovik_ora with the print engine and the help page beside it.
#   bash tools/demodata/run-demo.sh [build-folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build-demo}
[ $# -gt 0 ] && shift
. "$top/.ci/packages"

if [ "$(id -u)" = 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
else
    missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Deze pakketten ontbreken; installeer ze als root (of start dit script als root):" >&2
        echo "  apt-get install ${missing[*]}" >&2
        exit 1
    fi
fi

echo "== bouwen in $build"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target Jovik_ora YolPE_ora demodata

# The main program starts the print engine from its own folder, finds its help page there
# ("Help..."), and finds no jovik_ora.ini there: it uses the embedded default database.
bin=$build/demo-bin
mkdir -p "$bin"
cp -f "$build/desk/main/Jovik_ora" "$build/printengine/YolPE_ora" "$top/tools/demodata/JovikHelp.html" "$bin/"
rm -f "$bin/jovik_ora.ini"

db=${XDG_DATA_HOME:-$HOME/.local/share}/jovik/jovik.db
if [ -e "$db" ]; then
    echo "== de demodatabase $db bestaat al (opnieuw maken: $build/tools/demodata/demodata --vervang)"
    "$build/tools/demodata/demodata" --logins
else
    echo "== de demodatabase maken"
    "$build/tools/demodata/demodata"
fi

echo "== Jovik_ora starten"
exec "$bin/Jovik_ora"
