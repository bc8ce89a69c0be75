#!/usr/bin/env bash
# npm as the machine has it: Debian's, or, where the installed Node.js brought an npm that does not
# run, the one its corepack provides.
set -euo pipefail
if npm --version >/dev/null 2>&1; then
  exec npm "$@"
fi
corepack=$(command -v corepack || echo /usr/lib/node_modules/corepack/dist/corepack.js)
export COREPACK_ENABLE_DOWNLOAD_PROMPT=0
exec node "$corepack" npm@10.9.2 "$@"
