#!/usr/bin/env bash
# Runs a Windows program under Wine in a virtual X server, in a fresh 32-bit
# Wine prefix that is thrown away afterwards. The program's exit status is
# this script's exit status.
set -uo pipefail

prefix=$(mktemp -d "${TMPDIR:-/tmp}/zqk-wine.XXXXXX")
cleanup() {
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null
  WINEPREFIX="$prefix" wineserver -w 2>/dev/null
  rm -rf "$prefix"
}
trap cleanup EXIT

export WINEPREFIX="$prefix"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko install prompts in a prefix that lives for one run.
export WINEDLLOVERRIDES="mscoree,mshtml="

# Only a 24-bit screen gives the device an X8R8G8B8 back buffer; xvfb-run's
# default screen is 8-bit. ZQK_WINE_SCREEN asks for a larger one. The server
# outlives wine until wineserver is done.
xvfb-run -a -s "-screen 0 ${ZQK_WINE_SCREEN:-1024x768x24}" \
  bash -c 'wine "$@"; status=$?; wineserver -w; exit $status' wine-run "$@"
