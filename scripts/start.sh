#!/usr/bin/env bash
# Installs what is missing, builds the program and its sample database, and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target morkaline
if cmake --build --preset default --target morkaline-samples >/dev/null 2>&1 \
   && [ -x build/default/samples/morkaline-samples ] && [ ! -d samples/db ]; then
  build/default/samples/morkaline-samples samples/db
fi
cd "$root/samples/db" 2>/dev/null || cd "$root/samples"
exec "$root/build/default/app/morkaline" "$@"
