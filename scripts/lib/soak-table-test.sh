#!/usr/bin/env bash
# The soak's table from logs made up for it: runs that ended with their
# figures, runs that crashed with and without the plug-in, and one that
# could not start. Exits non-zero, showing the difference, when the table
# is not the expected one.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/soak-table.sh

logs=$(mktemp -d "${TMPDIR:-/tmp}/zqk-soak-table.XXXXXX")
trap 'rm -rf "$logs"' EXIT

finished() {
  printf 'threads 2\r\nframes %s\r\nwrong-frames 0\r\nanswers-not-0 0\r\nresets 2\r\nload-failures 0\r\nresult ok\r\nexit-status 0\n' "$2" >"$logs/$1.txt"
}
crashed() { printf 'kind back-buffer 320x240 frames 54 checked 54 wrong 0\r\nexit-status %s\n' "$2" >"$logs/$1.txt"; }

finished wine-on 1334
finished wine-off 1736
crashed d3d8to9-on 3
finished d3d8to9-off 1318
crashed dxvk-on 139
crashed dxvk-off 139
crashed other-on 4
finished other-off 10

expected=$(cat <<'TABLE'
runtime  plug-in  threads  frames  after-warm-up  wrong  answers-not-0  resets  load-failures  private-growth  per-frame  per-hour  handle-growth  result
wine     on       2        1334    -              0      0              2       0              -               -          -         -              ok
wine     off      2        1736    -              0      0              2       0              -               -          -         -              ok
d3d8to9  on       crashed (exit status 3)
d3d8to9  off      2        1318    -              0      0              2       0              -               -          -         -              ok
dxvk     on       crashed (exit status 139)
dxvk     off      crashed (exit status 139)
other    on       could not run (exit status 4)
other    off      2        10      -              0      0              2       0              -               -          -         -              ok
crashed with the plug-in: d3d8to9 dxvk
crashed without the plug-in: dxvk
d3d8to9 crashed only with the plug-in
dxvk crashed without the plug-in too: a crash of the runtime's own under this load
TABLE
)
actual=$(soak_table "$logs" wine d3d8to9 dxvk other)
if [ "$actual" != "$expected" ]; then
  echo "soak-table-test: the table differs from the expected one" >&2
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  exit 1
fi
echo "soak table: every run's end told, crashes with and without the plug-in told apart"
