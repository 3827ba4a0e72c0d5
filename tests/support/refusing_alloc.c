/* Preloaded into the program, refuses memory on purpose: the way the most
 * trusted libraries test their out-of-memory paths, each allocation failed
 * in turn.
 *   STRELKA_REFUSE_SCOPE  own (default): only the program's own allocations,
 *                         those called from its executable (C++ new: the
 *                         program links libstdc++ in); libs: only the
 *                         libraries' (the X libraries', libc's); all: every
 *                         one.
 *   STRELKA_REFUSE_AT     N: the Nth allocation of the scope is refused (1 is
 *                         the first); unset or 0: none, only counted.
 *   STRELKA_REFUSE_MODE   once (default): that one only; for-good: that one
 *                         and every later one, until SIGUSR1 gives memory
 *                         back.
 *   STRELKA_REFUSE_FROM_MS  instead of a count, a time: every allocation of
 *                         the scope is refused from MS milliseconds after
 *                         the start on, for STRELKA_REFUSE_FOR_MS (unset or
 *                         0: for good).
 *   STRELKA_REFUSE_COUNT  a file that always holds the number of the
 *                         scope's allocations so far, and "refused" once one
 *                         was.
 *   STRELKA_REFUSE_LOG    a file for the frames of the first refusals, and
 *                         of a crash (SIGSEGV, SIGABRT, SIGBUS, SIGFPE), so
 *                         that a failure can be put down to the code that
 *                         met it.
 * glibc's own entry points do the work: no dlsym (which allocates). */
#define _GNU_SOURCE
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

extern void *__libc_malloc(size_t size);
extern void *__libc_calloc(size_t count, size_t size);
extern void *__libc_realloc(void *old, size_t size);

static uintptr_t own_low, own_high; /* the executable's mapped range */
static int own_only = 1, libs_only = 0, for_good = 0, count_fd = -1;
static long refuse_at = 0;
static long long refuse_from_ns = -1, refuse_until_ns = -1; /* monotonic; -1: none, or no end */
static volatile sig_atomic_t given_back = 0;
static long counted = 0;
static int refused_any = 0;
static int log_fd = -1, logged = 0;
static __thread int inside = 0; /* the allocator's own work: passed through */

static void write_text(const char *text) {
  if (log_fd != -1 && write(log_fd, text, strlen(text)) < 0) log_fd = -1;
}

static void log_frames(const char *heading) {
  void *frames[32];
  write_text(heading);
  const int count = backtrace(frames, 32);
  if (log_fd != -1) backtrace_symbols_fd(frames, count, log_fd);
  write_text("end\n");
}

static void crashed(int signal) {
  char heading[64];
  snprintf(heading, sizeof heading, "crash signal %d\n", signal);
  inside = 1;
  log_frames(heading);
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigaction(signal, &action, NULL);
  raise(signal);
}

static int first_object(struct dl_phdr_info *info, size_t size, void *data) {
  (void)size;
  (void)data;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr) *segment = &info->dlpi_phdr[i];
    if (segment->p_type != PT_LOAD) continue;
    const uintptr_t low = info->dlpi_addr + segment->p_vaddr, high = low + segment->p_memsz;
    if (own_low == 0 || low < own_low) own_low = low;
    if (high > own_high) own_high = high;
  }
  return 1; /* the first object is the executable */
}

static void memory_back(int signal) {
  (void)signal;
  given_back = 1;
}

__attribute__((constructor)) static void start(void) {
  const char *scope = getenv("STRELKA_REFUSE_SCOPE"), *at = getenv("STRELKA_REFUSE_AT");
  const char *mode = getenv("STRELKA_REFUSE_MODE"), *count = getenv("STRELKA_REFUSE_COUNT");
  libs_only = scope != NULL && strcmp(scope, "libs") == 0;
  own_only = scope == NULL || (strcmp(scope, "all") != 0 && !libs_only);
  for_good = mode != NULL && strcmp(mode, "for-good") == 0;
  refuse_at = at != NULL ? atol(at) : 0;
  const char *from = getenv("STRELKA_REFUSE_FROM_MS"), *lasting = getenv("STRELKA_REFUSE_FOR_MS");
  if (from != NULL) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long start = (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
    refuse_from_ns = start + atoll(from) * 1000000LL;
    if (lasting != NULL && atoll(lasting) > 0) refuse_until_ns = refuse_from_ns + atoll(lasting) * 1000000LL;
  }
  if (count != NULL) count_fd = open(count, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const char *log = getenv("STRELKA_REFUSE_LOG");
  inside = 1;
  dl_iterate_phdr(first_object, NULL);
  if (log != NULL) {
    log_fd = open(log, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_APPEND, 0644);
    void *warm[2];
    backtrace(warm, 2); /* loads what unwinding needs now, not while memory is refused */
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = crashed;
    sigemptyset(&action.sa_mask);
    const int signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
    for (size_t i = 0; i < sizeof signals / sizeof signals[0]; ++i) sigaction(signals[i], &action, NULL);
  }
  inside = 0;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = memory_back;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &action, NULL);
}

/* Whether this allocation, from `caller`, is refused. */
static int refuses(void *caller) {
  if (inside) return 0;
  const int own = (uintptr_t)caller >= own_low && (uintptr_t)caller < own_high;
  if ((own_only && !own) || (libs_only && own)) return 0;
  const long number = __atomic_add_fetch(&counted, 1, __ATOMIC_RELAXED);
  int refuse = 0;
  if (refuse_at > 0 && !given_back) refuse = number == refuse_at || (for_good && number > refuse_at);
  if (refuse_from_ns >= 0) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ns = (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
    refuse = ns >= refuse_from_ns && (refuse_until_ns < 0 || ns < refuse_until_ns);
  }
  if (refuse) refused_any = 1;
  if (count_fd != -1) {
    char text[48];
    const int length = snprintf(text, sizeof text, "%ld%s\n", number, refused_any ? " refused" : "");
    if (pwrite(count_fd, text, (size_t)length, 0) < 0) count_fd = -1;
  }
  if (refuse && logged < 3) {
    ++logged;
    char heading[64];
    snprintf(heading, sizeof heading, "refused %ld\n", number);
    inside = 1;
    log_frames(heading);
    inside = 0;
  }
  if (refuse) errno = ENOMEM;
  return refuse;
}

void *malloc(size_t size) { return refuses(__builtin_return_address(0)) ? NULL : __libc_malloc(size); }

void *calloc(size_t count, size_t size) {
  return refuses(__builtin_return_address(0)) ? NULL : __libc_calloc(count, size);
}

void *realloc(void *old, size_t size) {
  return refuses(__builtin_return_address(0)) ? NULL : __libc_realloc(old, size);
}
