#!/usr/bin/env bash
# zqk-selftest.exe --report under Wine, the zip read back by the standard
# unzip: it tests clean, holds the expected entries in order, and its
# report, frame and logs are the bytes the run printed and wrote and the
# log folder holds.
#   report_test.sh WINE_RUN ZQK_SELFTEST_EXE
set -uo pipefail
wine_run=$1
selftest=$2
dir=$(mktemp -d "${TMPDIR:-/tmp}/zqk-report-test.XXXXXX")
trap 'rm -rf "$dir"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The user's log folder: seven logs, the newest over 1 MiB, and a file that
# is no log.
mkdir "$dir/logs"
for i in 1 2 3 4 5 6 7; do
  printf 'log %d\n' "$i" >"$dir/logs/game-$i.log"
  touch -d "2024-01-0$i 12:00:00" "$dir/logs/game-$i.log"
done
yes 'a line of the log' | head -c 1572864 >"$dir/logs/game-7.log"
touch -d "2024-01-07 12:00:00" "$dir/logs/game-7.log"
echo notes >"$dir/logs/notes.txt"
echo old >"$dir/r.zip"

ZQK60OU_DD8_LOG="$dir/logs" "$wine_run" "$selftest" --slot 1 --size 64x48 --frames 1 \
  --frame "Z:$dir/f.png" --report "Z:$dir/r.zip" >"$dir/out.txt" 2>"$dir/err.txt"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status: $(cat "$dir/err.txt")"
grep -v '^wine: ' "$dir/err.txt" | grep -q . && fail "standard error: $(cat "$dir/err.txt")"

unzip -tq "$dir/r.zip" >/dev/null || fail "unzip -t: $(unzip -t "$dir/r.zip" 2>&1)"
expected="contents.txt report.txt frame.png slots.txt logs/game-7.log logs/game-6.log
logs/game-5.log logs/game-4.log logs/game-3.log"
# selftest.log is there when the plug-in keeps a log.
names=$(unzip -Z1 "$dir/r.zip" | grep -vx selftest.log | tr '\n' ' ')
[ "$names" = "$(echo $expected) " ] || fail "entries: $names"
unzip -l "$dir/r.zip" | grep -q ' report.txt$' || fail "unzip -l lists no report.txt"

unzip -p "$dir/r.zip" report.txt | cmp -s - <(tr -d '\r' <"$dir/out.txt") ||
  fail "report.txt is not the report printed"
tail -n 1 "$dir/out.txt" | grep -q ' passed, 0 failed' || fail "report: $(tail -n 1 "$dir/out.txt")"
unzip -p "$dir/r.zip" frame.png | cmp -s - "$dir/f.png" || fail "frame.png is not the --frame PNG"
unzip -p "$dir/r.zip" logs/game-7.log | cmp -s - <(head -c 1048576 "$dir/logs/game-7.log") ||
  fail "logs/game-7.log is not the log's first 1 MiB"
unzip -p "$dir/r.zip" logs/game-3.log | cmp -s - "$dir/logs/game-3.log" || fail "logs/game-3.log"
for slot in 0 1 2 3; do
  unzip -p "$dir/r.zip" slots.txt | grep -q "^slot $slot: " || fail "slots.txt has no slot $slot"
done
if unzip -Z1 "$dir/r.zip" | grep -qx selftest.log; then
  unzip -p "$dir/r.zip" selftest.log | head -n 1 | grep -q ' event=header format=1 ' ||
    fail "selftest.log starts with no header line"
fi

contents=$(unzip -p "$dir/r.zip" contents.txt)
for line in "slot: 1" "size: 64x48" "exit status: 0" "log: on (ZQK60OU_DD8_LOG is set)" \
  "log folder: Z:${dir//\//\\}\\logs (environment)" \
  "logs/game-7.log: 1572864 bytes, last written 2024-01-07 " \
  "report.txt: the self-test's report as printed"; do
  grep -qF -- "$line" <<<"$contents" || fail "contents.txt lacks '$line':
$contents"
done
grep -F "logs/game-7.log:" <<<"$contents" | grep -q ", cut to its first 1048576 bytes$" ||
  fail "contents.txt does not say game-7.log was cut"
ls "$dir" | grep -q '\.tmp\.' && fail "a temporary file is left: $(ls "$dir")"

# A report that cannot be written: status 3, one line saying why, no file.
"$wine_run" "$selftest" --size 64x48 --frames 1 --report 'Z:\no\such\folder\r.zip' \
  >"$dir/out2.txt" 2>"$dir/err2.txt"
status=$?
[ "$status" -eq 3 ] || fail "unwritable report: exit status $status"
errors=$(grep -v '^wine: ' "$dir/err2.txt")
[ "$(wc -l <<<"$errors")" -eq 1 ] && grep -q '^zqk-selftest: cannot write the report: cannot write Z:\\no\\such\\folder\\r.zip: ' <<<"$errors" ||
  fail "unwritable report: standard error: $errors"

[ "$failures" -eq 0 ] && echo "report test passed"
exit $((failures > 0))
