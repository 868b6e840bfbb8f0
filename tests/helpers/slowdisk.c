/* A slow disk, preloaded into a program (LD_PRELOAD) by the tests and the
 * benchmark: writes land in the page cache at once, and a flush waits until
 * the disk has written what the descriptor made dirty since its last flush.
 *
 *   SLOWDISK_BYTES_PER_SECOND=N  fsync and fdatasync wait the descriptor's
 *                                dirty bytes / N seconds; sync_file_range
 *                                with a WAIT flag waits for its range
 *   SLOWDISK_HOLD=PATH           instead, every flush waits until PATH
 *                                exists, which a test makes to release it
 *                                (kHoldGuardMs at most)
 *   SLOWDISK_READ_BYTES_PER_SECOND=N
 *                                a read of a file takes the bytes read / N
 *                                seconds
 *   SLOWDISK_FOLDER=DIR          only the files in DIR (as the program
 *                                names them) are on the slow disk, not
 *                                the settings the toolkit flushes
 *   SLOWDISK_LOG=FILE            two lines a wait appended to FILE, one as
 *                                it starts, so that a test can tell a flush
 *                                is being held, and one as it ends:
 *                                  start main=1 fd=FD bytes=DIRTY
 *                                  wait main=1 fd=FD bytes=DIRTY ms=WAITED
 *                                and one a slowed read, once it has waited:
 *                                  read main=1 fd=FD bytes=READ ms=TOOK
 *                                "main=1" on the process's main thread,
 *                                "main=0" on any other; " guard" at the
 *                                end of a hold that kHoldGuardMs ended
 *
 * Only the descriptors of regular files count. With neither mode set, the
 * calls just pass through. Linux only. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

enum { kDescriptors = 65536, kHoldGuardMs = 60000, kHoldPollMs = 10 };

static _Atomic long long dirty[kDescriptors];

static ssize_t (*real_read)(int, void *, size_t);
static ssize_t (*real_write)(int, const void *, size_t);
static ssize_t (*real_pwrite)(int, const void *, size_t, off_t);
static ssize_t (*real_pwrite64)(int, const void *, size_t, off64_t);
static ssize_t (*real_writev)(int, const struct iovec *, int);
static ssize_t (*real_pwritev)(int, const struct iovec *, int, off_t);
static ssize_t (*real_pwritev64)(int, const struct iovec *, int, off64_t);
static int (*real_close)(int);
static int (*real_fsync)(int);
static int (*real_fdatasync)(int);
static int (*real_sync_file_range)(int, off64_t, off64_t, unsigned int);

static pthread_once_t resolved = PTHREAD_ONCE_INIT;

static void resolve(void)
{
    real_read = dlsym(RTLD_NEXT, "read");
    real_write = dlsym(RTLD_NEXT, "write");
    real_pwrite = dlsym(RTLD_NEXT, "pwrite");
    real_pwrite64 = dlsym(RTLD_NEXT, "pwrite64");
    real_writev = dlsym(RTLD_NEXT, "writev");
    real_pwritev = dlsym(RTLD_NEXT, "pwritev");
    real_pwritev64 = dlsym(RTLD_NEXT, "pwritev64");
    real_close = dlsym(RTLD_NEXT, "close");
    real_fsync = dlsym(RTLD_NEXT, "fsync");
    real_fdatasync = dlsym(RTLD_NEXT, "fdatasync");
    real_sync_file_range = dlsym(RTLD_NEXT, "sync_file_range");
}

/* Looked up on first use rather than in a constructor: a write may come
 * before this library's constructors have run. */
#define REAL(name) (pthread_once(&resolved, resolve), real_##name)

static int regular(int fd)
{
    struct stat status;
    return fd >= 0 && fd < kDescriptors && fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

/* A regular file, and in SLOWDISK_FOLDER when that is set. An unnamed file
 * made to be put in place later is named in its folder too, as
 * "DIR/#12345 (deleted)". */
static int on_slow_disk(int fd)
{
    if (!regular(fd))
        return 0;
    const char *folder = getenv("SLOWDISK_FOLDER");
    if (!folder || !*folder)
        return 1;
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t size = readlink(link, path, sizeof path - 1);
    if (size < 0)
        return 0;
    path[size] = '\0';
    const size_t length = strlen(folder);
    return strncmp(path, folder, length) == 0 && (path[length] == '/' || folder[length - 1] == '/');
}

static ssize_t counted(int fd, ssize_t written)
{
    if (written > 0 && regular(fd))
        atomic_fetch_add(&dirty[fd], written);
    return written;
}

static long long now_ms(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

static void sleep_ms(long long ms)
{
    struct timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += ms / 1000;
    until.tv_nsec += (ms % 1000) * 1000000;
    if (until.tv_nsec >= 1000000000) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, NULL) == EINTR) {}
}

static void log_line(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void log_line(const char *format, ...)
{
    const char *path = getenv("SLOWDISK_LOG");
    if (!path || !*path)
        return;
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    const int size = vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (size <= 0)
        return;
    /* One write to a file opened for appending: the lines of waits on
     * several threads do not mix. Through the real calls, so the log
     * itself is no dirty file. */
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    REAL(write)(fd, line, (size_t)size < sizeof line ? (size_t)size : sizeof line - 1);
    REAL(close)(fd);
}

/* Waits as the disk would for `bytes` of the descriptor's dirty bytes to
 * reach it, then takes them off its count. */
static void wait_for_disk(int fd, long long bytes)
{
    const char *hold = getenv("SLOWDISK_HOLD");
    const char *rate = getenv("SLOWDISK_BYTES_PER_SECOND");
    const long long bytes_per_second = rate ? atoll(rate) : 0;
    if ((!hold || !*hold) && bytes_per_second <= 0)
        return;
    const int main_thread = syscall(SYS_gettid) == getpid();
    log_line("start main=%d fd=%d bytes=%lld\n", main_thread, fd, bytes);
    const long long start = now_ms();
    int guard = 0;
    if (hold && *hold) {
        while (access(hold, F_OK) != 0) {
            if (now_ms() - start >= kHoldGuardMs) {
                guard = 1;
                break;
            }
            sleep_ms(kHoldPollMs);
        }
    } else {
        sleep_ms(bytes * 1000 / bytes_per_second);
    }
    log_line("wait main=%d fd=%d bytes=%lld ms=%lld%s\n", main_thread, fd, bytes, now_ms() - start,
             guard ? " guard" : "");
    atomic_fetch_sub(&dirty[fd], bytes);
}

static void flush(int fd)
{
    if (on_slow_disk(fd))
        wait_for_disk(fd, atomic_load(&dirty[fd]));
}

ssize_t read(int fd, void *data, size_t size)
{
    const long long start = now_ms();
    const ssize_t got = REAL(read)(fd, data, size);
    const char *rate = getenv("SLOWDISK_READ_BYTES_PER_SECOND");
    const long long bytes_per_second = rate ? atoll(rate) : 0;
    if (got > 0 && bytes_per_second > 0 && on_slow_disk(fd)) {
        sleep_ms(got * 1000 / bytes_per_second);
        log_line("read main=%d fd=%d bytes=%lld ms=%lld\n", syscall(SYS_gettid) == getpid(), fd, (long long)got,
                 now_ms() - start);
    }
    return got;
}

ssize_t write(int fd, const void *data, size_t size)
{
    return counted(fd, REAL(write)(fd, data, size));
}

ssize_t pwrite(int fd, const void *data, size_t size, off_t offset)
{
    return counted(fd, REAL(pwrite)(fd, data, size, offset));
}

ssize_t pwrite64(int fd, const void *data, size_t size, off64_t offset)
{
    return counted(fd, REAL(pwrite64)(fd, data, size, offset));
}

ssize_t writev(int fd, const struct iovec *pieces, int count)
{
    return counted(fd, REAL(writev)(fd, pieces, count));
}

ssize_t pwritev(int fd, const struct iovec *pieces, int count, off_t offset)
{
    return counted(fd, REAL(pwritev)(fd, pieces, count, offset));
}

ssize_t pwritev64(int fd, const struct iovec *pieces, int count, off64_t offset)
{
    return counted(fd, REAL(pwritev64)(fd, pieces, count, offset));
}

/* A descriptor number used again starts clean; what its file had dirty is
 * the kernel's to write some time, which no flush waits for. */
int close(int fd)
{
    if (fd >= 0 && fd < kDescriptors)
        atomic_store(&dirty[fd], 0);
    return REAL(close)(fd);
}

int fsync(int fd)
{
    flush(fd);
    return REAL(fsync)(fd);
}

int fdatasync(int fd)
{
    flush(fd);
    return REAL(fdatasync)(fd);
}

int sync_file_range(int fd, off64_t offset, off64_t size, unsigned int flags)
{
    if ((flags & (SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WAIT_AFTER)) && on_slow_disk(fd)) {
        /* A size of 0 reaches to the end of the file. */
        const long long bytes = atomic_load(&dirty[fd]);
        wait_for_disk(fd, size > 0 && size < bytes ? size : bytes);
    }
    return REAL(sync_file_range)(fd, offset, size, flags);
}
