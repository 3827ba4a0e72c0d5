/* Preloaded into the program by a test: the kernel refuses System V shared
 * memory, as a sandbox that filters System V IPC or a kernel without it
 * does. With STRELKA_TEST_SHMGET_ERRNO every segment is refused with that
 * errno (EPERM, say, or ENOSYS); with STRELKA_TEST_SHMAT_ERRNO segments are
 * made but attaching them is refused (a segment the program then leaves is
 * its leak). */
#define _GNU_SOURCE
#include <errno.h>
#include <stdlib.h>
#include <sys/shm.h>
#include <sys/syscall.h>
#include <unistd.h>

int shmget(key_t key, size_t size, int flags) {
  const char *refused = getenv("STRELKA_TEST_SHMGET_ERRNO");
  if (refused == NULL && getenv("STRELKA_TEST_SHMAT_ERRNO") != NULL) return (int)syscall(SYS_shmget, key, size, flags);
  errno = refused != NULL ? atoi(refused) : ENOSYS;
  return -1;
}

void *shmat(int id, const void *address, int flags) {
  const char *refused = getenv("STRELKA_TEST_SHMAT_ERRNO");
  if (refused == NULL) return (void *)syscall(SYS_shmat, id, address, flags);
  errno = atoi(refused);
  return (void *)-1;
}
