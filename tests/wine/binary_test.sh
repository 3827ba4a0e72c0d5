#!/usr/bin/env bash
# strelka.exe as a Windows binary: it imports only functions that the oldest
# Windows it is for has (the list given: XP SP3 for the 32-bit program, XP
# x64 Edition for the 64-bit one), carries its icon, a version resource (what
# Explorer's Details tab shows) and a manifest that asks for no elevation,
# and has no debug information. OBJDUMP is the build's own toolchain's.
# Usage: binary_test.sh STRELKA.EXE VERSION OBJDUMP ALLOWED_IMPORTS
. "$(dirname "$0")/../harness/base.sh"
strelka=$1 version=$2 objdump=$3 allowed=$4

"$objdump" -p "$strelka" |
  awk '/DLL Name:/ {dll = $3} /^\t[0-9a-f]+\t +[0-9]+ / {print dll, $3}' | sort -f >"$work/imports"
[ -s "$work/imports" ] || fail "no imports read from $strelka"
grep -v '^#' "$allowed" | sort -f >"$work/allowed"
unknown=$(comm -23 <(sort "$work/imports") <(sort "$work/allowed"))
[ -z "$unknown" ] || fail "imports not known to be in the Windows of $(basename "$allowed"): $(echo "$unknown" | tr '\n' ';')"

wrestool -l "$strelka" >"$work/resources"
for type in 14 16 24; do
  grep -q -- "--type=$type " "$work/resources" || fail "no resource of type $type: $(cat "$work/resources")"
done
wrestool -x --raw --type=24 "$strelka" >"$work/manifest"
grep -q 'requestedExecutionLevel level="asInvoker"' "$work/manifest" || fail "the manifest asks for elevation: $(cat "$work/manifest")"
wrestool -x --raw --type=16 "$strelka" | tr -d '\0' >"$work/version"
for field in "FileVersion$version" "ProductVersion$version" "OriginalFilenamestrelka.exe" "FileDescriptionstrelka"; do
  grep -aq "$field" "$work/version" || fail "the version resource lacks $field"
done
! "$objdump" -h "$strelka" | grep -q '\.debug' || fail "the program is not stripped"
echo "Windows binary test passed: $(wc -c <"$strelka") bytes, $(wc -l <"$work/imports") imports from $(cut -d' ' -f1 "$work/imports" | sort -u | tr '\n' ' ')"
