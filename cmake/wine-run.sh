#!/usr/bin/env bash
# Runs a Windows program under Wine in a virtual X server, in a fresh 32-bit
# Wine prefix that is thrown away afterwards. The program's exit status is
# this script's exit status.
#
# ZQK_WINE_RUNTIME chooses the Direct3D 8 runtime the program gets:
#   wine (or unset)  Wine's own d3d8; the program runs where it is.
#   d3d8to9          d3d8to9's d3d8.dll over Wine's d3d9.
#   dxvk             DXVK's d3d8.dll and d3d9.dll, on Mesa's lavapipe.
# For the last two the program runs from a scratch folder holding a copy of
# it, the runtime's DLLs and what ZQK_WINE_BESIDE names: paths relative to the
# program's folder, separated by ':', copied to the same place beside the
# copy (e.g. "ZQK60OU_DD8.dll:selftest-test-plugins"). The runtimes are in
# ZQK_WINE_RUNTIMES_DIR (default: ../shared/runtimes beside the source tree).
# Wine's loader trace then proves the runtime's DLLs were the ones loaded;
# the run fails, saying so, when they were not. DXVK is silent unless
# DXVK_LOG_LEVEL asks otherwise.
set -uo pipefail

runtime=${ZQK_WINE_RUNTIME:-wine}
case "$runtime" in
  wine) ;;
  d3d8to9) runtime_folder=d3d8to9 runtime_dlls=(d3d8.dll) runtime_overrides="d3d8=n" ;;
  dxvk) runtime_folder=dxvk-2.6.2 runtime_dlls=(d3d8.dll d3d9.dll) runtime_overrides="d3d8,d3d9=n" ;;
  *)
    echo "wine-run.sh: unknown ZQK_WINE_RUNTIME '$runtime' (wine, d3d8to9 or dxvk)" >&2
    exit 125
    ;;
esac

prefix=$(mktemp -d "${TMPDIR:-/tmp}/zqk-wine.XXXXXX")
scratch=""
cleanup() {
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null
  WINEPREFIX="$prefix" wineserver -w 2>/dev/null
  rm -rf "$prefix"
  [ -z "$scratch" ] || rm -rf "$scratch"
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
run_in_virtual_screen() {
  xvfb-run -a -s "-screen 0 ${ZQK_WINE_SCREEN:-1024x768x24}" \
    bash -c 'wine "$@"; status=$?; wineserver -w; exit $status' wine-run "$@"
}

if [ "$runtime" = wine ]; then
  run_in_virtual_screen "$@"
  exit $?
fi

fail() {
  echo "wine-run.sh ($runtime): $*" >&2
  exit 125
}

[ $# -ge 1 ] || fail "no program to run"
program=$1
shift
[ -f "$program" ] || fail "no program $program"
script_dir=$(cd "$(dirname "$0")" && pwd)
runtimes_dir=${ZQK_WINE_RUNTIMES_DIR:-$script_dir/../../shared/runtimes}
[ -d "$runtimes_dir/$runtime_folder" ] || fail "no runtime folder $runtimes_dir/$runtime_folder"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zqk-runtime-$runtime.XXXXXX")
program_dir=$(dirname "$program")
cp "$program" "$scratch/" || fail "cannot copy $program"
IFS=: read -r -a beside <<<"${ZQK_WINE_BESIDE:-}"
for item in "${beside[@]}"; do
  [ -n "$item" ] || continue
  mkdir -p "$scratch/$(dirname "$item")"
  cp -R "$program_dir/$item" "$scratch/$item" || fail "cannot copy $program_dir/$item"
done
for dll in "${runtime_dlls[@]}"; do
  cp "$runtimes_dir/$runtime_folder/$dll" "$scratch/" || fail "cannot copy the runtime's $dll"
done

export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$runtime_overrides"
if [ "$runtime" = dxvk ]; then
  export VK_ICD_FILENAMES="${VK_ICD_FILENAMES:-/usr/share/vulkan/icd.d/lvp_icd.i686.json}"
  [ -f "${VK_ICD_FILENAMES%%:*}" ] || fail "no Vulkan driver $VK_ICD_FILENAMES (mesa-vulkan-drivers:i386)"
  export DXVK_LOG_LEVEL="${DXVK_LOG_LEVEL:-none}"
fi

# The loader's trace goes to a file; everything else on standard error passes
# through (the trace too when WINEDEBUG asked for it).
loaded="$scratch/loaddll.txt"
show_trace=0
[[ "$WINEDEBUG" == *loaddll* ]] && show_trace=1
export WINEDEBUG="$WINEDEBUG,+loaddll"
{
  run_in_virtual_screen "$scratch/$(basename "$program")" "$@" 2>&1 1>&3 3>&- |
    awk -v trace="$loaded" -v show="$show_trace" '
      /:trace:loaddll:/ { print >> trace; fflush(trace); if (!show) next }
      { print; fflush() }' >&2
  status=${PIPESTATUS[0]}
} 3>&1

# Every d3d8.dll (and for DXVK d3d9.dll) loaded is the runtime's: native,
# from the scratch folder; at least one was loaded.
scratch_name=$(basename "$scratch")
for dll in "${runtime_dlls[@]}"; do
  if grep -i -F "\\$dll\"" "$loaded" 2>/dev/null | grep -q ': builtin$'; then
    grep -i -F "\\$dll\"" "$loaded" | grep ': builtin$' | head -n 1 >&2
    fail "Wine's own $dll was loaded, not the runtime's"
  fi
  if ! grep -i -F "$scratch_name\\\\$dll\"" "$loaded" 2>/dev/null | grep -q ': native$'; then
    fail "the runtime's $dll was never loaded"
  fi
done
exit "$status"
