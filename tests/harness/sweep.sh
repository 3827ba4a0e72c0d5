# Something refused in turn (each allocation, each X request, each system
# call), many runs at a time: what the sweeps share. Needs base.sh and
# desktop.sh; the script defines run_refused WHAT HOW, which runs one case
# (two words) and prints "WHAT HOW OUTCOME" or "WHAT HOW FAIL: why".

# In a worker (the script started again by sweep): its own desktop, runs
# FIRST, FIRST + WORKERS, ... of the cases, then the script ends.
sweep_worker() {
  [ -n "${SWEEP_WORKER:-}" ] || return 0
  # On icewm: openbox under this load now and then leaves a main window
  # unmanaged for good when the program's box (transient for it, from its
  # first tick) was mapped and answered first (with the box's owner still
  # unmapped); icewm shows it. The sweeps are about the program's outcomes.
  DESKTOP_WM=${DESKTOP_WM:-icewm}
  start_desktop
  local i cases
  mapfile -t cases <"$SWEEP_CASES"
  for ((i = SWEEP_WORKER - 1; i < ${#cases[@]}; i += SWEEP_WORKERS)); do
    # Each case on a desktop proven ready: openbox, whose new client ended
    # while it was being managed (a start-up that fails right after its
    # map), now and then manages no window again; it is started afresh.
    if ! XPROBE_WAIT_MS=5000 "$XPROBE" wm-ready >/dev/null 2>&1; then
      echo "worker $SWEEP_WORKER: the window manager manages no window after ${cases[i - SWEEP_WORKERS]:-its start}: started afresh" >&2
      stop_desktop
      start_desktop
    fi
    # shellcheck disable=SC2086
    run_refused ${cases[i]}
    [ -z "${REFUSE_LOGS:-}" ] || [ ! -e "$work/refusals" ] || cp "$work/refusals" "$REFUSE_LOGS/${cases[i]// /-}"
    [ -z "${REFUSE_LOGS:-}" ] || cp "$work/stderr" "$REFUSE_LOGS/${cases[i]// /-}.stderr"
    kill -KILL "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
  done
  exit 0
}

# The program's main window once it shows, each box it opens meanwhile
# answered (its first tick may report memory refused before the window
# manager has shown the window). Openbox under load now and then leaves a
# map request alone until another event wakes it: a window of the probe's
# own does. Nothing where the program ended first; fails where it runs on
# and its window never shows.
# Usage: client=$(sweep_main_window TITLE)
sweep_main_window() {
  local title=$1
  main_shown() {
    for box in $(windows_named "$title"); do "$XPROBE" key "$box" Return 2>/dev/null || true; done
    ! alive "$program" || [ -n "$(windows_named Form1)" ]
  }
  poll 5000 main_shown || "$XPROBE" wm-ready >/dev/null 2>&1 || true
  poll "$hang_ms" main_shown || return 1
  windows_named Form1 | head -n 1
}

# Once the refusal is over, a program that runs on draws again (each box it
# opens meanwhile answered) and leaves no box open. Prints the failure, if
# any; a program that ended meanwhile (its window may go at any moment) is
# the caller's to tell.
# Usage: failed=$(sweep_draws_again CLIENT TITLE)
sweep_draws_again() {
  local client=$1 title=$2
  client_pixels "$client" "$work/still" 2>/dev/null || : >"$work/still"
  drawn_again() {
    alive "$program" || return 0
    for box in $(windows_named "$title"); do "$XPROBE" key "$box" Return 2>/dev/null || true; done
    client_pixels "$client" "$work/moved" 2>/dev/null && ! cmp -s "$work/still" "$work/moved"
  }
  poll "$hang_ms" drawn_again || {
    echo "FAIL: hang: no hands drawn afterwards ($(client_pixels "$client" "$work/moved" 2>&1 | tail -n 1 | tr '\n' ' ')$(xwininfo -id "$client" 2>&1 | grep -E 'Map State|error' | tr -s ' ' | tr '\n' ' '); top: $(xwininfo -root -children 2>/dev/null | grep -E '^ +0x' | head -n 3 | tr -s ' ' | tr '\n' ';'))"
    return
  }
  no_box() { ! alive "$program" || [ -z "$(windows_named "$title")" ]; }
  poll "$hang_ms" no_box || echo "FAIL: hang: a box stays open"
}

# Refuses each allocation 1..TOTAL, once and for good: sweep_cases with
# those cases, and SWEEP_MORE's ("N MODE,...").
# Usage: sweep TOTAL WORKERS ARGS...
sweep() {
  local total=$1 n
  shift
  for ((n = 1; n <= total; ++n)); do echo "$n once"; echo "$n for-good"; done >"$work/cases"
  [ -z "${SWEEP_MORE:-}" ] || tr ',' '\n' <<<"$SWEEP_MORE" >>"$work/cases"
  sweep_cases "$work/cases" "$@"
}

# Runs each case of FILE (a line each) in WORKERS workers (the script
# again, with ARGS); prints the table of outcomes and fails on any failed
# run. STRELKA_TEST_CASES="9 once,11 for-good" runs those only, to look
# again; REFUSE_LOGS=DIR keeps the results and each run's log.
# Usage: sweep_cases FILE WORKERS ARGS...
sweep_cases() {
  local cases=$1 workers=$2 w runs pids=()
  shift 2
  [ -z "${STRELKA_TEST_CASES:-}" ] || tr ',' '\n' <<<"$STRELKA_TEST_CASES" >"$cases"
  echo "$(wc -l <"$cases") runs, $workers at a time"
  for ((w = 1; w <= workers; ++w)); do
    SWEEP_WORKER=$w SWEEP_WORKERS=$workers SWEEP_CASES="$cases" bash "$0" "$@" >"$work/out.$w" 2>"$work/err.$w" &
    pids+=($!)
    started+=($!)
  done
  wait "${pids[@]}" || true
  cat "$work"/out.* >"$work/results"
  [ -z "${REFUSE_LOGS:-}" ] || cp "$work/results" "$REFUSE_LOGS/results"
  runs=$(wc -l <"$work/results")
  echo "outcomes:"
  awk '{ $1 = ""; $2 = ""; sub(/^  /, ""); if ($0 ~ /^FAIL/) $0 = "FAIL"; print }' "$work/results" | sort | uniq -c | sort -rn
  if grep -q FAIL "$work/results"; then
    grep FAIL "$work/results" | sort -n | awk 'NR <= 40' >&2
    fail "$(grep -c FAIL "$work/results") of $runs runs failed"
  fi
  [ "$runs" = "$(wc -l <"$cases")" ] || fail "$runs runs of $(wc -l <"$cases") ended: $(cat "$work"/err.* | tail -n 5)"
}
