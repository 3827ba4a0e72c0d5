#!/bin/sh
# The front door holds what it says: every make target the README and
# docs/HACKING.md name, and every one make help lists, is in the Makefile,
# and make help lists every target there is; the files and pictures they
# link are there.
# Usage: docs_test.sh SOURCE_DIR
set -eu
cd "$1"
fail() { echo "FAIL: $*" >&2; exit 1; }
targets=$(sed -n 's/^\([a-z][a-z0-9-]*\):.*/\1/p' Makefile | sort -u)
has() { printf '%s\n' "$targets" | grep -qx "$1"; }
for file in README.md docs/HACKING.md; do
  for target in $(grep -oE '(`|^)make [a-z][a-z0-9-]*' "$file" | awk '{print $2}' | sort -u); do
    has "$target" || fail "$file names make $target, which the Makefile does not have"
  done
  for link in $(grep -o '](\([^)]*\))' "$file" | sed 's/^](\(.*\))$/\1/'); do
    [ -e "$(dirname "$file")/$link" ] || fail "$file links $link, which is not there"
  done
done
listed=$(make -s help | awk '$1 == "make" {print $2}' | sort -u)
[ -n "$listed" ] || fail "make help lists nothing"
for target in $listed; do has "$target" || fail "make help lists $target, which the Makefile does not have"; done
for target in $targets; do
  printf '%s\n' "$listed" | grep -qx "$target" || [ "$target" = help ] || fail "make help does not list $target"
done
echo "docs test passed: $(echo $listed | wc -w) targets listed, each there"
