# The soak's table and how each run ended, from the runs' logs: sourced by
# scripts/soak and by its test.
#
#   soak_table LOGS RUNTIME...
#
# prints one row a run (<LOGS>/<runtime>-<on|off>.txt, each ending with the
# line "exit-status N" scripts/soak adds) and then which runs crashed with
# the plug-in and which without. A run that ended without its figures reads
# "crashed (exit status N)" in its row, or "could not run (exit status N)"
# when the load said it could not start (status 4, or 125 from Wine).

# A figure from a run's log; "-" when it has none. The program's lines end
# with CR LF under Wine.
soak_figure() {
  awk -v name="$2" '{ sub(/\r$/, "") } $1 == name { value = $2 } END { print (value == "" ? "-" : value) }' "$1"
}

# How a run without figures ended: empty for one that has them.
soak_end() {
  local log=$1 code
  [ "$(soak_figure "$log" result)" = - ] || return 0
  code=$(soak_figure "$log" exit-status)
  case "$code" in
    4 | 125) echo "could not run (exit status $code)" ;;
    -) echo "crashed (no exit status)" ;;
    *) echo "crashed (exit status $code)" ;;
  esac
}

soak_table() {
  local logs=$1 runtime plugin log ended name row
  shift
  local table=$'runtime\tplug-in\tthreads\tframes\tafter-warm-up\twrong\tanswers-not-0\tresets\tload-failures\tprivate-growth\tper-frame\tper-hour\thandle-growth\tresult'
  local crashed_on="" crashed_off=""
  for runtime in "$@"; do
    for plugin in on off; do
      log=$logs/$runtime-$plugin.txt
      row="$runtime"$'\t'"$plugin"
      ended=$(soak_end "$log")
      if [ -n "$ended" ]; then
        table+=$'\n'"$row"$'\t'"$ended"
        if [[ "$ended" == crashed* ]]; then
          if [ "$plugin" = on ]; then crashed_on+=" $runtime"; else crashed_off+=" $runtime"; fi
        fi
        continue
      fi
      for name in threads frames frames-after-warm-up wrong-frames answers-not-0 resets \
        load-failures private-growth-bytes private-growth-per-frame private-growth-per-hour \
        handle-growth; do
        row+=$'\t'"$(soak_figure "$log" "$name")"
      done
      table+=$'\n'"$row"$'\t'"$(soak_figure "$log" result)"
    done
  done
  awk -F'\t' '{ for (i = 1; i <= NF; ++i) { cell[NR, i] = $i; count[NR] = NF
                  if (NF > 3 && length($i) > width[i]) width[i] = length($i) } }
    END { for (r = 1; r <= NR; ++r) { line = ""
            for (i = 1; i <= count[r]; ++i) line = line sprintf("%-" (width[i] + 2) "s", cell[r, i])
            sub(/ +$/, "", line); print line } }' <<<"$table"
  echo "crashed with the plug-in:${crashed_on:- none}"
  echo "crashed without the plug-in:${crashed_off:- none}"
  for runtime in $crashed_on; do
    if [[ " $crashed_off " == *" $runtime "* ]]; then
      echo "$runtime crashed without the plug-in too: a crash of the runtime's own under this load"
    else
      echo "$runtime crashed only with the plug-in"
    fi
  done
}
