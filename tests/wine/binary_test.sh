#!/usr/bin/env bash
# strelka.exe as a Windows binary: it imports only functions that the oldest
# Windows it is for has (the list given: XP SP3 for the 32-bit program, XP
# x64 Edition for the 64-bit one), carries its icon, a version resource (what
# Explorer's Details tab shows, with its maker and copyright) and a manifest
# that asks for no elevation; it is loaded at a random base with its data not
# executable (and, 64-bit, with high-entropy addresses), has no debug
# information and no C++ demangler (the runtime's verbose terminate handler
# would bring one). OBJDUMP is the build's own toolchain's.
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
for field in "FileVersion$version" "ProductVersion$version" "OriginalFilenamestrelka.exe" "FileDescriptionStrelka" \
  "CompanyNamethe strelka authors" "LegalCopyrightCopyright (C) 2026 the strelka authors, under the MIT licence"; do
  grep -aq "$field" "$work/version" || fail "the version resource lacks $field"
done
# The numbers Explorer shows (VS_FIXEDFILEINFO, after its signature
# 0xFEEF04BD): the file's and the product's, MAJOR.MINOR.0.0 each, read
# from the bytes as Windows reads them (each version a high and a low
# 32-bit word, each word two 16-bit halves, little-endian).
fixed=$(wrestool -x --raw --type=16 "$strelka" | od -An -v -tx1 | tr -s ' \n' ' ' |
  grep -o 'bd 04 ef fe .*' | cut -d' ' -f9-24) || fail "no VS_FIXEDFILEINFO in the version resource"
numbers() {  # the four numbers of the version at byte OFFSET of $fixed
  local b
  read -ra b <<<"$fixed"
  echo "$((16#${b[$1 + 3]}${b[$1 + 2]})).$((16#${b[$1 + 1]}${b[$1]})).$((16#${b[$1 + 7]}${b[$1 + 6]})).$((16#${b[$1 + 5]}${b[$1 + 4]}))"
}
IFS=. read -r major minor _ <<<"$version"
for at in 0 8; do
  [ "$(numbers $at)" = "$major.${minor:-0}.0.0" ] ||
    fail "VS_FIXEDFILEINFO's $( [ $at = 0 ] && echo file || echo product) version is $(numbers $at), not $major.${minor:-0}.0.0"
done
! "$objdump" -h "$strelka" | grep -q '\.debug' || fail "the program is not stripped"
characteristics=$((16#$("$objdump" -p "$strelka" | awk '$1 == "DllCharacteristics" {print $2}')))
wanted=$((0x40 | 0x100))  # DYNAMIC_BASE, NX_COMPAT
"$objdump" -p "$strelka" | grep -q '^Magic.*020b' && wanted=$((wanted | 0x20))  # PE32+: HIGH_ENTROPY_VA
[ $((characteristics & wanted)) = "$wanted" ] ||
  fail "DllCharacteristics $(printf '%#x' "$characteristics") lack $(printf '%#x' $((wanted & ~characteristics)))"
! grep -aq '(anonymous namespace)' "$strelka" || fail "the C++ demangler is linked in"
echo "Windows binary test passed: $(wc -c <"$strelka") bytes, $(wc -l <"$work/imports") imports from $(cut -d' ' -f1 "$work/imports" | sort -u | tr '\n' ' ')"
