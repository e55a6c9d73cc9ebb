#!/usr/bin/env bash
# Checks the built plug-in DLL with objdump: it must export exactly the
# sixteen hooks at ordinals 1 to 16 and import only Windows system DLLs
# (check-win32-imports.sh).
set -euo pipefail
dll="$1"

expected_exports="1 ZQK_DD8PostInitialize
2 ZQK_DD8PreDeinitialize
3 ZQK_DD8PreStart
4 ZQK_DD8PostStart
5 ZQK_DD8PreQueue
6 ZQK_DD8PostQueue
7 ZQK_DD8PreDisplay
8 ZQK_DD8PostDisplay
9 ZQK_DD8PrePause
10 ZQK_DD8PostPause
11 ZQK_DD8Configure
12 ZQK_DD8InterlaceStart
13 ZQK_DD8InterlaceStop
14 ZQK_DD8InterlaceReversed
15 ZQK_DD8PreDisplayRect
16 ZQK_DD8PostInitializeEx"

headers=$(i686-w64-mingw32-objdump -p "$dll")

# The name table lists "[index] name", the index counted from the ordinal base.
base=$(sed -n 's/.*Ordinal Base \([0-9]*\).*/\1/p' <<<"$headers")
actual_exports=$(awk -v base="$base" '
  /^\[Ordinal\/Name Pointer\] Table/ { names = 1; next }
  names && /^[[:space:]]*$/ { names = 0 }
  names { gsub(/[][]/, " "); print $1 + base, $2 }' <<<"$headers" | sort -n)
functions=$(grep -c '+base\[' <<<"$headers" || true)

status=0
if [ "$actual_exports" != "$expected_exports" ] || [ "$functions" -ne 16 ]; then
  echo "export table of $dll is not the sixteen hooks at ordinals 1..16:" >&2
  echo "$actual_exports" >&2
  echo "($functions exported functions)" >&2
  status=1
fi

if ! imports=$("$(dirname "$0")/check-win32-imports.sh" "$dll"); then
  status=1
fi

[ "$status" -eq 0 ] && echo "$dll: 16 exports at ordinals 1..16; ${imports#"$dll: "}"
exit "$status"
