/* Preloaded into the built program (LD_PRELOAD) by tst_closedpipe: after
 * every write to standard output, appends how it ended to the file that
 * STDOUTLOG_FILE names, one line a write: "written BYTES" or "failed ERRNO".
 * A program that a write kills (SIGPIPE) logs nothing for it, so a test can
 * tell a write that was made and survived from one not made yet. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

ssize_t write(int fd, const void *data, size_t size)
{
    static ssize_t (*real_write)(int, const void *, size_t);
    if (!real_write)
        real_write = (ssize_t(*)(int, const void *, size_t))dlsym(RTLD_NEXT, "write");
    const ssize_t result = real_write(fd, data, size);
    const char *log = fd == STDOUT_FILENO ? getenv("STDOUTLOG_FILE") : NULL;
    if (log) {
        const int error = errno;
        char line[64];
        const int length = result < 0 ? snprintf(line, sizeof line, "failed %d\n", error)
                                      : snprintf(line, sizeof line, "written %zd\n", result);
        const int out = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (out >= 0) {
            real_write(out, line, (size_t)length);
            close(out);
        }
        errno = error;
    }
    return result;
}
