#!/usr/bin/env bash
# What a Windows user sees on the taskbar (Wine's desktop with a taskbar):
# one button, with the application's title (the program file's name), not
# the window's caption "Form1"; closing then ends the program with 0.
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
. "$(dirname "$0")/../harness/wine.sh"
strelka=$1 probe=$2
title=$(basename "$strelka" .exe)

start_desktop
start_wineserver
start_program wine explorer /desktop=shell,1024x768 "$probe" taskbar "Z:$work/taskbar" "Z:$(readlink -f "$strelka")"
poll "$hang_ms" grep -q '^exit' "$work/taskbar" 2>/dev/null || fail "the probe did not finish: $(cat "$work/taskbar" 2>&1)"
tr -d '\r' <"$work/taskbar" >"$work/seen"
echo "seen: $(tr '\n' ';' <"$work/seen")"
[ "$(grep -c '^button ' "$work/seen")" = 1 ] && grep -qx "button $title" "$work/seen" ||
  fail "the program's taskbar buttons by the rules: $(grep '^button' "$work/seen" | tr '\n' ';')"
grep -qx "taskbar $title" "$work/seen" && ! grep -qx "taskbar Form1" "$work/seen" ||
  fail "the taskbar shows: $(grep '^taskbar' "$work/seen" | tr '\n' ';')"
grep -qx "exit 0" "$work/seen" || fail "$(grep '^exit' "$work/seen") after close"
echo "Windows taskbar test passed"
