#!/usr/bin/env bash
# Installs what is missing, builds the program, its command-line tools and its sample
# database, and starts the program on the sample map (or on the map files given).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Map files named from where the script was started, before it moves.
maps=()
for arg in "$@"; do
  case "$arg" in
    -*) maps+=("$arg") ;;
    *) maps+=("$(realpath -m -- "$arg")") ;;
  esac
done
cd "$root"
bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target morkaline morkaline-db morkaline-render morkaline-samples
if [ ! -d samples/db ]; then
  build/default/samples/morkaline-samples samples/db
elif [ ! -f samples/db/Business.map ]; then
  # A folder built before the sample map existed gets its tables rebuilt and the map added.
  build/default/samples/morkaline-samples samples/db --force
fi
if [ ${#maps[@]} -eq 0 ]; then
  maps=("$root/samples/db/Business.map")
fi
cd "$root/samples/db"
exec "$root/build/default/app/morkaline" "${maps[@]}"
