#!/usr/bin/env bash
# Checks the release after the win32 build in build/win32: makes the zip with
# scripts/package and checks what is in it, then builds the shipped binaries
# a second time in build/win32-again and checks that they and the zip come
# out byte for byte the same. Run from the top of the work tree.
set -euo pipefail
source scripts/lib/packages.sh
ensure_packages git zip unzip gzip binutils-mingw-w64-i686

build=build/win32
again=build/win32-again
scratch="$(mktemp -d "${TMPDIR:-/tmp}/zqk-release.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
IFS=. read -r major minor patch <<<"$version"
package_output="$(scripts/package)"
zip="$(head -n 1 <<<"$package_output")"
[ "$(basename "$zip")" = "ZQK60OU_DD8-$version-win32.zip" ] || fail "zip is named $(basename "$zip")"
grep -q "^## \[$version\] - " CHANGELOG.md || fail "CHANGELOG.md has no entry for $version"

# Exactly these files, and nothing else (no directory entries either).
expected="$({
  printf '%s\n' ZQK60OU_DD8.dll zqk-config.exe zqk-display-check.exe zqk-selftest.exe zqk-settings.exe README.txt CHANGELOG.txt SHA256SUMS
  git ls-files 'examples/*.reg'
} | LC_ALL=C sort)"
listed="$(unzip -Z1 "$zip" | LC_ALL=C sort)"
if [ "$listed" != "$expected" ]; then
  fail "the zip's file list differs from the release's:"
  diff <(echo "$expected") <(echo "$listed") >&2 || true
fi

unzip -q "$zip" -d "$scratch/zip"
(cd "$scratch/zip" && sha256sum --quiet --strict -c SHA256SUMS) || fail "SHA256SUMS does not match"
summed="$(sed 's/^[0-9a-f]\{64\}  //' "$scratch/zip/SHA256SUMS" | LC_ALL=C sort)"
[ "$summed" = "$(grep -vx SHA256SUMS <<<"$listed")" ] || fail "SHA256SUMS does not list every other file"

for text in README.txt CHANGELOG.txt; do
  if [ ! -s "$scratch/zip/$text" ] || grep -q -v $'\r$' "$scratch/zip/$text"; then
    fail "$text has a line that does not end in CRLF"
  fi
done

# The shipped binaries as this build made them.
declare -A built
while read -r path; do built["$(basename "$path")"]="$path"; done <"$build/shipped-binaries.txt"

for file in "$scratch"/zip/*.dll "$scratch"/zip/*.exe; do
  [ -e "$file" ] || continue
  name="$(basename "$file")"
  if [ -z "${built[$name]:-}" ]; then
    fail "$name is in the zip but is no shipped binary of the build"
    continue
  fi
  cmp -s "$file" "${built[$name]}" || fail "$name in the zip differs from ${built[$name]}"

  if [ "$name" = ZQK60OU_DD8.dll ]; then
    scripts/lib/check-win32-dll.sh "$file" >/dev/null || fail "$name: exports or imports"
  elif [ "$name" = zqk-selftest.exe ] || [ "$name" = zqk-display-check.exe ]; then
    scripts/lib/check-win32-imports.sh "$file" d3d8.dll >/dev/null || fail "$name: imports"
  else
    scripts/lib/check-win32-imports.sh "$file" >/dev/null || fail "$name: imports"
  fi

  # The version resource as windres reads it back out of the file.
  resource="$(i686-w64-mingw32-windres -i "$file" -O rc 2>/dev/null || true)"
  value() { sed -n "s/^ *VALUE \"$1\", \"\(.*\)\"\$/\1/p" <<<"$resource"; }
  grep -q "^ *FILEVERSION $major, $minor, $patch, 0\$" <<<"$resource" &&
    grep -q "^ *PRODUCTVERSION $major, $minor, $patch, 0\$" <<<"$resource" ||
    fail "$name: fixed version is not $major.$minor.$patch.0"
  for key in FileVersion ProductVersion; do
    [ "$(value "$key")" = "$version" ] || fail "$name: $key is '$(value "$key")', not '$version'"
  done
  for key in InternalName OriginalFilename; do
    [ "$(value "$key")" = "$name" ] || fail "$name: $key is '$(value "$key")'"
  done
  for key in FileDescription ProductName; do
    [ -n "$(value "$key")" ] || fail "$name: no $key"
  done

  # Stripped, and linked to the debug file beside the build's binary by name
  # and CRC-32 (the CRC is the last four bytes of .gnu_debuglink).
  i686-w64-mingw32-objcopy --dump-section .gnu_debuglink="$scratch/link" "$file" "$scratch/discard" 2>/dev/null ||
    fail "$name has no .gnu_debuglink"
  debug="${built[$name]}.debug"
  if [ -f "$scratch/link" ] && [ -f "$debug" ]; then
    [ "$(strings -n 1 "$scratch/link" | head -n 1)" = "$name.debug" ] || fail "$name: debug link names another file"
    [ "$(tail -c 4 "$scratch/link" | od -An -tx1 | tr -d ' \n')" = \
      "$(gzip -c "$debug" | tail -c 8 | head -c 4 | od -An -tx1 | tr -d ' \n')" ] ||
      fail "$name: debug link's CRC is not that of $debug"
  else
    fail "$name: no debug file $debug"
  fi
  rm -f "$scratch/link" "$scratch/discard"
  # The PE header's time, which the linker leaves at 0 and only the host's
  # objcopy or strip would set.
  for pe in "$file" "$debug"; do
    [ -f "$pe" ] || continue
    header="$(od -An -tu4 -j 60 -N 4 "$pe" | tr -d ' ')"
    stamp="$(od -An -tu4 -j $((header + 8)) -N 4 "$pe" | tr -d ' ')"
    [ "$stamp" = 0 ] || fail "$(basename "$pe"): the PE header's time is $stamp, not 0"
  done
  if i686-w64-mingw32-objdump -h "$file" | grep -q -E ' \.debug_| \.stab'; then
    fail "$name still holds debug sections"
  fi
  if grep -q -a -F "$(pwd)" "$file" "$debug"; then
    fail "$name or its debug file holds the path $(pwd)"
  fi
done

# A second build of the same sources in another folder gives the same bytes.
rm -rf "$again"
cmake --preset win32 -B "$again" >/dev/null
cmake --build "$again" --target zqk_shipped --parallel "$(nproc)" >/dev/null
while read -r path; do
  relative="${path#"$(pwd)/$build/"}"
  for file in "$relative" "$relative.debug"; do
    if ! cmp -s "$build/$file" "$again/$file"; then
      fail "$file differs between $build and $again"
    fi
  done
  echo "$(sha256sum "$build/$relative" | cut -d' ' -f1)  $relative, in both builds"
done <"$build/shipped-binaries.txt"
scripts/lib/make-zip.sh "$again" "$scratch/again.zip"
cmp -s "$zip" "$scratch/again.zip" || fail "the zip of $again differs from $zip"

# The target's objcopy and strip, whatever the order of set-up. A configure
# without the toolchain (every program of PATH but the MinGW-w64 ones) stops
# before it caches anything, and the next one, with the toolchain, is that of
# a fresh folder.
# CMake's messages, which it wraps and indents, on one line.
one_line() { tr -s ' \n' '  '; }
mkdir "$scratch/no-toolchain"
IFS=: read -r -a path_dirs <<<"$PATH"
for dir in "${path_dirs[@]}"; do
  for program in "$dir"/*; do
    name="$(basename "$program")"
    if [[ -x "$program" && "$name" != i686-w64-mingw32-* && ! -e "$scratch/no-toolchain/$name" ]]; then
      ln -s "$program" "$scratch/no-toolchain/$name"
    fi
  done
done
if output="$(PATH="$scratch/no-toolchain" cmake --preset win32 -B "$scratch/early" 2>&1)"; then
  fail "a configure without the MinGW-w64 toolchain went through"
elif ! one_line <<<"$output" | grep -q "i686-w64-mingw32-gcc-posix is not installed: .* configure again once \
the toolchain is installed\."; then
  fail "a configure without the MinGW-w64 toolchain does not say what is missing: $output"
fi
cmake --preset win32 -B "$scratch/early" >/dev/null
for entry in CMAKE_OBJCOPY:FILEPATH=i686-w64-mingw32-objcopy CMAKE_STRIP:FILEPATH=i686-w64-mingw32-strip \
  "$(grep '^CMAKE_CXX_FLAGS_RELEASE:' "$build/CMakeCache.txt")" "$(grep '^CMAKE_AR:' "$build/CMakeCache.txt")"; do
  grep -qxF "$entry" "$scratch/early/CMakeCache.txt" ||
    fail "configured after a configure without the toolchain, the cache has no $entry"
done
# A cache that holds another objcopy or strip (one from before the toolchain
# file named them) stops the configure, saying how to mend it.
for tool in objcopy strip; do
  upper="$(tr a-z A-Z <<<"$tool")"
  dir="$scratch/host-$tool"
  if output="$(cmake --preset win32 -B "$dir" "-DCMAKE_$upper=/usr/bin/$tool" 2>&1)"; then
    fail "a cache with /usr/bin/$tool configures"
  elif ! one_line <<<"$output" | grep -q "CMAKE_$upper is '/usr/bin/$tool', not the target's \
i686-w64-mingw32-$tool\..*remove $dir and configure again.* cmake --preset win32 -B $dir --fresh"; then
    fail "a cache with /usr/bin/$tool does not say how to mend it: $output"
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "release checks: $failures failed" >&2
  exit 1
fi
echo "$(sha256sum "$zip" | cut -d' ' -f1)  $zip"
echo "release checks passed: $(wc -l <<<"$listed") files in the zip, the same bytes from a second build"
