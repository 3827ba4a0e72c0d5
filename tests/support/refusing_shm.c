/* Preloaded into the program by a test: the kernel refuses every System V
 * shared-memory segment, as a sandbox that filters System V IPC or a kernel
 * without it does, with the errno STRELKA_TEST_SHMGET_ERRNO gives (EPERM,
 * say, or ENOSYS). */
#define _GNU_SOURCE
#include <errno.h>
#include <stdlib.h>
#include <sys/shm.h>

int shmget(key_t key, size_t size, int flags) {
  (void)key, (void)size, (void)flags;
  const char *refused = getenv("STRELKA_TEST_SHMGET_ERRNO");
  errno = refused != NULL ? atoi(refused) : ENOSYS;
  return -1;
}
