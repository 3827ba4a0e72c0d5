/* Runs a test and ends whatever it left running. It makes itself the child
 * subreaper of all the test starts (a process whose parent ends is handed to
 * it, not to init: a session bus's daemons, a program left behind), runs the
 * command, and once that has ended gives the rest 3 s to end on their own.
 * Any still running then is named on standard error and killed, and the
 * test fails (exit 1) even where the command passed. Termination signals
 * are passed on to the command.
 * The test runs in an IPC namespace of its own (as a user, inside a user
 * namespace that maps the user to itself), shared with the X servers it
 * starts: the System V segments it sees are its own, whatever else runs on
 * the machine, and any left once all has ended fail it (and go with the
 * namespace). --shared-ipc keeps the machine's (for a test that needs root
 * through sudo). --own-network gives the test a network namespace of its
 * own (its loopback up) and a folder of X sockets of its own: the X
 * servers it starts meet no other test's, and its programs no other
 * test's server (a server started with -displayfd takes no lock file, so
 * a number one test gives up is at once another's, and a program that
 * connects late would land there).
 * Usage: reaper [--shared-ipc | --own-network] COMMAND [ARG...] */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <sched.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static pid_t command = -1;

static void pass_on(int signal) {
  if (command > 0) kill(command, signal);
}

/* The processes whose parent is this one, at most `most` of them. */
static int children(pid_t *found, int most) {
  int count = 0;
  DIR *proc = opendir("/proc");
  if (proc == NULL) return 0;
  struct dirent *entry;
  while ((entry = readdir(proc)) != NULL && count < most) {
    const pid_t pid = (pid_t)atoi(entry->d_name);
    if (pid <= 0) continue;
    char path[64], stat[512];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE *file = fopen(path, "r");
    if (file == NULL) continue;
    const size_t length = fread(stat, 1, sizeof stat - 1, file);
    fclose(file);
    stat[length] = '\0';
    /* "PID (COMM) STATE PPID ...": COMM may hold spaces and parentheses. */
    const char *end = strrchr(stat, ')');
    char state = 0;
    int parent = 0;
    if (end != NULL && sscanf(end + 1, " %c %d", &state, &parent) == 2 && parent == (int)getpid() && state != 'Z') {
      found[count++] = pid;
    }
  }
  closedir(proc);
  return count;
}

static void reap(void) {
  while (waitpid(-1, NULL, WNOHANG) > 0) {
  }
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void name(pid_t pid, char *out, size_t size) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/cmdline", (int)pid);
  out[0] = '\0';
  FILE *file = fopen(path, "r");
  if (file == NULL) return;
  const size_t length = fread(out, 1, size - 1, file);
  fclose(file);
  out[length] = '\0';
  for (size_t i = 0; i + 1 < length; ++i) {
    if (out[i] == '\0') out[i] = ' ';
  }
}

static int write_file(const char *path, const char *text) {
  const int fd = open(path, O_WRONLY);
  if (fd == -1) return -1;
  const ssize_t written = write(fd, text, strlen(text));
  close(fd);
  return written == (ssize_t)strlen(text) ? 0 : -1;
}

/* An IPC namespace of this process's own, for it and all it starts. */
static int own_ipc(void) {
  if (geteuid() == 0) return unshare(CLONE_NEWIPC);
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWIPC) != 0) return -1;
  char map[64];
  snprintf(map, sizeof map, "%u %u 1\n", (unsigned)uid, (unsigned)uid);
  if (write_file("/proc/self/uid_map", map) != 0) return -1;
  if (write_file("/proc/self/setgroups", "deny\n") != 0) return -1;
  snprintf(map, sizeof map, "%u %u 1\n", (unsigned)gid, (unsigned)gid);
  return write_file("/proc/self/gid_map", map);
}

/* A network namespace of this process's own, its loopback up, and a mount
 * namespace where /tmp/.X11-unix is a folder of its own. */
static int own_network(void) {
  mkdir("/tmp/.X11-unix", 01777); /* where no X server has run yet */
  if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) return -1;
  if (mount(NULL, "/", NULL, MS_REC | MS_PRIVATE, NULL) != 0) return -1;
  if (mount("tmpfs", "/tmp/.X11-unix", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) return -1;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd == -1) return -1;
  struct ifreq loopback;
  memset(&loopback, 0, sizeof loopback);
  strcpy(loopback.ifr_name, "lo");
  int result = ioctl(fd, SIOCGIFFLAGS, &loopback);
  if (result == 0) {
    loopback.ifr_flags |= IFF_UP;
    result = ioctl(fd, SIOCSIFFLAGS, &loopback);
  }
  close(fd);
  return result;
}

/* The System V segments of this namespace, as "ID (by PID)" on one line;
 * the number of them. */
static int segments_left(char *out, size_t size) {
  int count = 0;
  out[0] = '\0';
  FILE *file = fopen("/proc/sysvipc/shm", "r");
  if (file == NULL) return 0;
  char line[512];
  size_t used = 0;
  while (fgets(line, sizeof line, file) != NULL) {
    long key = 0, id = 0, creator = 0;
    unsigned perms = 0;
    unsigned long bytes = 0;
    if (sscanf(line, "%ld %ld %o %lu %ld", &key, &id, &perms, &bytes, &creator) != 5) continue; /* the heading */
    ++count;
    if (used + 64 < size) used += (size_t)snprintf(out + used, size - used, " %ld (%lu bytes, by %ld);", id, bytes, creator);
  }
  fclose(file);
  return count;
}

int main(int argc, char **argv) {
  const int shared_ipc = argc > 1 && strcmp(argv[1], "--shared-ipc") == 0;
  const int network = argc > 1 && strcmp(argv[1], "--own-network") == 0;
  if (shared_ipc || network) {
    --argc;
    ++argv;
  }
  if (argc < 2) {
    fprintf(stderr, "usage: reaper [--shared-ipc | --own-network] COMMAND [ARG...]\n");
    return 2;
  }
  if (!shared_ipc && own_ipc() != 0) {
    fprintf(stderr,
            "FAIL: reaper: cannot make an IPC namespace for the test (%s); as a user this needs unprivileged user "
            "namespaces (sysctl kernel.unprivileged_userns_clone=1, user.max_user_namespaces > 0)\n",
            strerror(errno));
    return 2;
  }
  if (network && own_network() != 0) {
    fprintf(stderr, "FAIL: reaper: cannot make a network namespace and a folder of X sockets for the test (%s)\n",
            strerror(errno));
    return 2;
  }
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    perror("reaper: PR_SET_CHILD_SUBREAPER");
    return 2;
  }
  command = fork();
  if (command == 0) {
    execvp(argv[1], argv + 1);
    perror("reaper: exec");
    _exit(127);
  }
  if (command < 0) {
    perror("reaper: fork");
    return 2;
  }
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  for (size_t i = 0; i < sizeof signals / sizeof signals[0]; ++i) signal(signals[i], pass_on);

  /* Orphans handed over meanwhile are reaped as they end (a test may wait
   * for one to be gone), until the command itself ends. */
  int status = 0;
  for (;;) {
    int one = 0;
    const pid_t ended = waitpid(-1, &one, 0);
    if (ended == command) {
      status = one;
      break;
    }
    if (ended == -1 && errno != EINTR) break;
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  command = -1;

  pid_t left[256];
  int count = 0;
  for (const double until = now() + 3; (reap(), count = children(left, 256)) > 0 && now() < until;) {
    usleep(20000);
  }
  if (count == 0) {
    char segments[1024];
    if (shared_ipc || segments_left(segments, sizeof segments) == 0) return code;
    fprintf(stderr, "FAIL: the test left shared-memory segments nobody holds:%s\n", segments);
    return code != 0 ? code : 1;
  }
  fprintf(stderr, "FAIL: the test left %d processes running:", count);
  /* Killing one hands its own children to us: kill until none are left. */
  for (int rounds = 0; count > 0 && rounds < 100; ++rounds) {
    for (int i = 0; i < count; ++i) {
      if (rounds == 0) {
        char line[200];
        name(left[i], line, sizeof line);
        fprintf(stderr, " %d (%s);", (int)left[i], line);
      }
      kill(left[i], SIGKILL);
    }
    usleep(20000);
    reap();
    count = children(left, 256);
  }
  fprintf(stderr, "\n");
  return code != 0 ? code : 1;
}
