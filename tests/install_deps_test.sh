#!/bin/sh
# scripts/install-deps against a stubbed package manager: a package with
# no candidate (a fresh system's empty lists) makes it fetch the lists
# first, and only then; what is installed already is not asked for; and
# nothing runs apt when all is there. What it installs, and why, is said
# before anything is asked; sudo is asked once, before apt runs.
# Usage: install_deps_test.sh SOURCE_DIR
set -eu
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
stub() { printf '#!/bin/sh\n%s\n' "$2" >"$work/bin/$1" && chmod +x "$work/bin/$1"; }
# Installed: what STUB_INSTALLED lists; a candidate: all but STUB_NO_CANDIDATE.
stub dpkg-query 'for a; do p=$a; done; case " $STUB_INSTALLED " in *" $p "*) echo "install ok installed" ;; *) exit 1 ;; esac'
stub apt-cache 'p=$2; echo "$p:"; case " $STUB_NO_CANDIDATE " in *" $p "*) echo "  Candidate: (none)" ;; *) echo "  Candidate: 1.0" ;; esac'
# Its simulations (what it comes to) change nothing: not logged.
stub apt-get 'case " $* " in *" -s "* | *" --print-uris "*) exit 0 ;; esac; echo "apt-get $*" >>"$STUB_LOG"'
stub sudo '[ "$1" != -p ] || shift 2; [ "$1" != -v ] || { echo "sudo asks" >>"$STUB_LOG"; exit 0; }; echo "sudo" >>"$STUB_LOG"; exec "$@"'
stub dpkg 'echo i386'
fail() { echo "FAIL: $*" >&2; exit 1; }

run() {  # INSTALLED NO_CANDIDATE TASK: the stubbed apt's log in $work/log
  : >"$work/log"
  : >"$work/installed"
  STUB_INSTALLED=$1 STUB_NO_CANDIDATE=$2 STUB_LOG=$work/log INSTALLED_LIST=$work/installed PATH="$work/bin:$PATH" \
    sh "$source_dir/scripts/install-deps" "$3" </dev/null >"$work/out" 2>&1 || fail "install-deps $3 failed: $(cat "$work/out")"
}

# A fresh system: nothing installed, one package unknown until the lists come.
run "" "make" run
grep -q 'apt-get.* update' "$work/log" || fail "no candidate, and no update: $(cat "$work/log")"
grep -n 'apt-get' "$work/log" | head -n1 | grep -q update || fail "the update did not come first: $(cat "$work/log")"
grep -q 'apt-get.* install .*\bmake\b' "$work/log" || fail "make not installed: $(cat "$work/log")"
head -n1 "$work/out" | grep -q '^To be installed with apt: .*\bmake\b' && sed -n 2p "$work/out" | grep -q '^Why: run: ' ||
  fail "what and why are not said first: $(cat "$work/out")"
if [ "$(id -u)" != 0 ]; then
  [ "$(head -n1 "$work/log")" = "sudo asks" ] && [ "$(grep -c 'sudo asks' "$work/log")" = 1 ] ||
    fail "sudo is not asked once, before apt: $(cat "$work/log")"
fi
# Every package known: installed without fetching the lists.
run "" "" run
! grep -q 'apt-get.* update' "$work/log" || fail "updated although every package had a candidate: $(cat "$work/log")"
grep -q 'apt-get.* install' "$work/log" || fail "nothing installed: $(cat "$work/log")"
# Some installed already: those are not asked for.
run "cmake make" "" run
! grep -q 'apt-get.* install .*\bcmake\b' "$work/log" || fail "asked for cmake, which is installed: $(cat "$work/log")"
# What it installed is listed for make remove-deps; what was there is not.
grep -qx g++ "$work/installed" && ! grep -qx cmake "$work/installed" ||
  fail "the list of what it installed: $(cat "$work/installed")"
echo "install-deps test passed"
