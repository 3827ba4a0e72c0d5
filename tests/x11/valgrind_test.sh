#!/usr/bin/env bash
# A short real run under valgrind's memcheck: no memory error and no block
# definitely lost that the project's own code made (OWN: its source files'
# names, NAME1|NAME2|..., as the build lists them).
. "$(dirname "$0")/../harness/base.sh"
. "$(dirname "$0")/../harness/desktop.sh"
strelka=$1 own=$2

start_desktop
start_program valgrind --leak-check=full --show-leak-kinds=definite --log-file="$work/valgrind" "$strelka"
wait_window >/dev/null
sleep 3
wmctrl -c Form1
wait_exit
[ "$code" = 0 ] || fail "exit code $code: $(tail -n 20 "$work/valgrind")"
# Each report is a block of lines ended by an empty one. It is the project's
# when the first frame past the allocator and the standard library's
# templates is in its own code.
awk -v own="$own" '
  function ours(block,   n, lines, i) {
    n = split(block, lines, "\n")
    for (i = 2; i <= n; ++i) {
      if (lines[i] !~ /^ +(at|by) /) continue
      if (lines[i] ~ /vg_replace_malloc\.c|\/valgrind\/|\((new_allocator|alloc_traits|allocator|basic_string|stl_[a-z_]+|unique_ptr|std_function|shared_ptr_base)\.(h|tcc):/) continue
      return lines[i] ~ ("\\((" own ")\\.(cpp|h):")
    }
    return 0
  }
  { sub(/^==[0-9]+== ?/, "") }
  /^$/ { if ((block ~ /definitely lost/ || block ~ /^(Invalid|Conditional|Use of|Mismatched|Source and)/) && ours(block)) {
           print block; bad = 1 }
         block = ""; next }
  { block = block $0 "\n" }
  END { exit bad }' "$work/valgrind" || fail "valgrind found the above in the project's code"
grep -E "definitely lost:|ERROR SUMMARY" "$work/valgrind" | sed 's/^==[0-9]*== //'
echo "valgrind test passed"
