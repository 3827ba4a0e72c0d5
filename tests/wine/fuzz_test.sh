#!/usr/bin/env bash
# Another program at its worst, seeded: for a few seconds random messages
# posted to Form1 and to the application's own window (sizes, moves and
# menus for a window of no size, forged WM_QUIT and WM_DESTROY among them;
# never a close). Afterwards the program is alive, shows Form1, ticks, and a
# close, from Form1 or from the taskbar, ends it with 0. The seed is
# printed; STRELKA_TEST_SEED posts the same again.
# And what opens the system's menus, moves, sizes and boxes, posted to Form1
# while it is minimised with the application (the fuzz leaves them out for a
# shown Form1, where they wait for the user): nobody could see them, so they
# open nothing, and the taskbar brings Form1 back ticking.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/wine.sh"
strelka_faulty=$1 probe=$2 ms=${3:-5000}
caption=$(basename "$strelka_faulty" .exe)
seed=${STRELKA_TEST_SEED:-$RANDOM$RANDOM}
ticks() { tr -d '\r' <"$work/stderr" | grep -c '^tick' || true; }

start_desktop
start_wineserver
for way in form taskbar; do
  start_program wine "$strelka_faulty"
  wait_named Form1 >/dev/null
  wine "$probe" fuzz "$caption" "$seed" "$ms" "Z:$work/fuzz" </dev/null >/dev/null 2>&1 ||
    fail "seed $seed: the fuzz: $(cat "$work/fuzz" 2>/dev/null)"
  echo "seed $seed ($way): $(tr -d '\r' <"$work/fuzz")"
  kill -0 "$program" 2>/dev/null || { wait_exit; fail "seed $seed: the program ended with $code: $(tr -d '\r' <"$work/stderr" | grep -v tick)"; }
  # Brought back as a user would, from the taskbar, wherever the messages
  # left it.
  wine "$probe" taskbar-restore "$caption" </dev/null >/dev/null 2>&1 || true
  wait_named Form1 >/dev/null
  at=$(ticks)
  poll "$hang_ms" sh -c "[ \$(tr -d '\r' <'$work/stderr' | grep -c '^tick') -ge $((at + 5)) ]" || fail "seed $seed: the ticks stopped"
  if [ "$way" = form ]; then
    wmctrl -c Form1
  else
    wine "$probe" taskbar-close "$caption" </dev/null >/dev/null 2>&1 || fail "seed $seed: no application window"
  fi
  wait_exit
  [ "$code" = 0 ] || fail "seed $seed: closed from the $way, exit code $code"
done
# Minimised from the taskbar; Form1 hidden.
start_program wine "$strelka_faulty"
wait_named Form1 >/dev/null
wine "$probe" taskbar-minimise "$caption" </dev/null >/dev/null 2>&1 || fail "no application window"
poll "$hang_ms" sh -c "[ -z \"\$(windows_named Form1)\" ]" || fail "Form1 still shown after the taskbar's minimise"
for message in "0x112 0xF093 0" "0x112 0xF100 0x20" "0x112 0xF010 0" "0x112 0xF002 0" "0x112 0xF141 0" \
  "0x313 0 0x00640064" "0x7B 0 0x00640064" "0xA1 2 0x00640064"; do
  # shellcheck disable=SC2086 # the message, its wParam and lParam
  wine "$probe" post - Form1 $message </dev/null >/dev/null 2>&1 || fail "could not post $message to Form1"
done
wine "$probe" taskbar-restore "$caption" </dev/null >/dev/null 2>&1 || fail "no application window"
wait_named Form1 >/dev/null
at=$(ticks)
poll "$hang_ms" sh -c "[ \$(tr -d '\r' <'$work/stderr' | grep -c '^tick') -ge $((at + 5)) ]" ||
  fail "after menus and moves posted to the hidden Form1 and a restore, the ticks stopped"
wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "after menus and moves posted to the hidden Form1, closed with exit code $code"
echo "fuzz test passed: seed $seed"
