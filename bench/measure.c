/* Starts one program on the current X display and measures it: milliseconds
 * from start until its window is mapped, then over the following SECONDS the
 * CPU seconds used and the wake-ups (voluntary context switches: each is a
 * sleep ended), all threads together; at the end peak RSS, PSS and USS (the
 * memory that is the program's alone). Then ends it with SIGTERM.
 * Usage: measure SECONDS PROGRAM [ARG...]
 * Prints: mapped MS, then:
 *   result MS CPU_SECONDS PEAK_RSS_KB THREADS WAKEUPS PSS_KB USS_KB */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* Voluntary context switches, summed over the process's threads. */
static long wakeups(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
  DIR* dir = opendir(path);
  long total = 0;
  if (dir == NULL) return -1;
  struct dirent* entry;
  while ((entry = readdir(dir)) != NULL) {
    if (entry->d_name[0] == '.') continue;
    char file[128], line[256];
    snprintf(file, sizeof file, "%s/%s/status", path, entry->d_name);
    FILE* f = fopen(file, "r");
    while (f != NULL && fgets(line, sizeof line, f) != NULL) {
      if (strncmp(line, "voluntary_ctxt_switches:", 24) == 0) total += strtol(line + 24, NULL, 10);
    }
    if (f != NULL) fclose(f);
  }
  closedir(dir);
  return total;
}

/* A field of /proc/PID/smaps_rollup, in kB. */
static long rollup_kb(pid_t pid, const char* field) {
  char path[64], line[256];
  snprintf(path, sizeof path, "/proc/%d/smaps_rollup", (int)pid);
  FILE* f = fopen(path, "r");
  long kb = 0;
  const size_t n = strlen(field);
  while (f != NULL && fgets(line, sizeof line, f) != NULL) {
    if (strncmp(line, field, n) == 0 && line[n] == ':') kb = strtol(line + n + 1, NULL, 10);
  }
  if (f != NULL) fclose(f);
  return kb;
}

/* Nanoseconds on a CPU, summed over the process's threads. */
static double cpu_seconds(pid_t pid, int* threads) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
  DIR* dir = opendir(path);
  double total = 0;
  *threads = 0;
  if (dir == NULL) return -1;
  struct dirent* entry;
  while ((entry = readdir(dir)) != NULL) {
    if (entry->d_name[0] == '.') continue;
    char file[128];
    snprintf(file, sizeof file, "%s/%s/schedstat", path, entry->d_name);
    FILE* f = fopen(file, "r");
    unsigned long long ns = 0;
    if (f != NULL && fscanf(f, "%llu", &ns) == 1) total += ns / 1e9, ++*threads;
    if (f != NULL) fclose(f);
  }
  closedir(dir);
  return total;
}

static long peak_rss_kb(pid_t pid) {
  char path[64], line[256];
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE* f = fopen(path, "r");
  long kb = -1;
  while (f != NULL && fgets(line, sizeof line, f) != NULL) {
    if (strncmp(line, "VmHWM:", 6) == 0) kb = strtol(line + 6, NULL, 10);
  }
  if (f != NULL) fclose(f);
  return kb;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: measure SECONDS PROGRAM [ARG...]\n");
    return 2;
  }
  const double seconds = atof(argv[1]);
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) return 1;
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const double start = now_ms();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  /* The program's top-level window is made a child of the root and then
     mapped; the window manager's frames carry no WM_CLASS. */
  double mapped = -1;
  while (mapped < 0 && now_ms() - start < 10000) {
    /* Bounded: a program that fails to start maps nothing. */
    struct pollfd connection = {ConnectionNumber(display), POLLIN, 0};
    if (XPending(display) == 0 && poll(&connection, 1, 100) == 0) continue;
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
      XSelectInput(display, event.xcreatewindow.window, StructureNotifyMask);
    } else if (event.type == MapNotify) {
      XClassHint hint;
      if (XGetClassHint(display, event.xmap.window, &hint)) {
        mapped = now_ms() - start;
        XFree(hint.res_name);
        XFree(hint.res_class);
      }
    }
  }
  printf("mapped %.1f\n", mapped);
  fflush(stdout);
  int threads = 0;
  /* A moment for start-up work that follows the map. */
  usleep(500000);
  const double before = cpu_seconds(child, &threads);
  const long woken = wakeups(child);
  usleep((useconds_t)(seconds * 1e6));
  const double used = cpu_seconds(child, &threads) - before;
  const long woke = wakeups(child) - woken;
  const long rss = peak_rss_kb(child);
  const long pss = rollup_kb(child, "Pss");
  const long uss = rollup_kb(child, "Private_Clean") + rollup_kb(child, "Private_Dirty");
  kill(child, SIGTERM);
  waitpid(child, NULL, 0);
  printf("result %.1f %.4f %ld %d %ld %ld %ld\n", mapped, used, rss, threads, woke, pss, uss);
  XCloseDisplay(display);
  return mapped < 0;
}
