#!/usr/bin/env bash
# Installs a built win32 tree's install() rules into a fresh staging folder
# and zips them, so that the same inputs give the same zip bytes on any
# machine: entries in byte order of their names, no directory entries, no
# extra fields (no owner, no access or change times), every file's time the
# commit's (SOURCE_DATE_EPOCH, default: the last commit's time) written in
# UTC, and the modes the install rules set.
#   scripts/lib/make-zip.sh BUILD_DIR ZIP
set -euo pipefail
build_dir="$1"
zip_path="$(realpath -m "$2")"
epoch="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}"

stage="$(mktemp -d "${TMPDIR:-/tmp}/zqk-package.XXXXXX")"
trap 'rm -rf "$stage"' EXIT
cmake --install "$build_dir" --prefix "$stage/root" >/dev/null

cd "$stage/root"
find . -type f -printf '%P\n' | LC_ALL=C sort >"$stage/files"
xargs -d '\n' touch -d "@$epoch" <"$stage/files"
mkdir -p "$(dirname "$zip_path")"
rm -f "$zip_path"
TZ=UTC zip -X -D -q -9 "$zip_path" -@ <"$stage/files"
