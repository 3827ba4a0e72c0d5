# Sourced first by a test that must meet no other X server, nor let its
# program meet one: the test runs again in a network namespace of its own
# (abstract sockets are per network namespace) with a /tmp of its own
# (sockets' files and display locks). An X server started with -displayfd
# takes no lock file: a number one test's server gave up is at once
# another's, and a program that connects late would land on that one.
if [ -z "${STRELKA_OWN_NETWORK:-}" ]; then
  own=(unshare --net --mount --propagation private)
  [ "$(id -u)" = 0 ] || own=(unshare --user --map-root-user --net --mount --propagation private)
  exec env STRELKA_OWN_NETWORK=1 "${own[@]}" bash -c 'mount -t tmpfs -o mode=1777 tmpfs /tmp && mkdir -m 1777 /tmp/.X11-unix && exec bash "$@"' own "$0" "$@" ||
    { echo "FAIL: cannot make a network and mount namespace of its own" >&2; exit 1; }
fi
