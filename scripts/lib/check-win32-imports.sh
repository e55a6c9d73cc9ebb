#!/usr/bin/env bash
# Checks with objdump that a Windows binary imports only DLLs that come with
# every Windows, so that it runs with nothing installed beside it: none of
# the MinGW runtime DLLs, nothing of a compiler's or a game SDK's. Further
# DLL names given after the file are allowed for that file too.
#   scripts/lib/check-win32-imports.sh FILE [ALSO_ALLOWED.dll...]
set -euo pipefail
file="$1"
shift

system_dlls="kernel32.dll advapi32.dll msvcrt.dll user32.dll gdi32.dll shell32.dll ole32.dll
oleaut32.dll shlwapi.dll version.dll comctl32.dll comdlg32.dll bcrypt.dll ntdll.dll"
allowed=" $(echo $system_dlls "$@" | tr '[:upper:]' '[:lower:]') "

imports=$(i686-w64-mingw32-objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')
status=0
for dll in $imports; do
  lower=$(tr '[:upper:]' '[:lower:]' <<<"$dll")
  if [[ "$allowed" != *" $lower "* ]]; then
    echo "$file imports $dll, not one of the system DLLs allowed for it" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "$file: imports $(echo $imports)"
exit "$status"
