/* A disk that refuses what is written to it, preloaded into a program
 * (LD_PRELOAD) by the tests, as a network share does that takes the writes
 * into its cache and reports their failure only later:
 *
 *   FAILINGDISK_FLUSH=DIR   for the files in DIR (as /proc names the
 *                           descriptor's file) written to, fsync and
 *                           fdatasync fail with EIO, and so does close, which
 *                           closes the descriptor all the same, as NFS and
 *                           CIFS report a write error they learn of late
 *   FAILINGDISK_WRITE=DIR   for the files in DIR, a write fails with EIO once
 *                           the file would hold more than FAILINGDISK_AFTER
 *                           bytes (0 when not set)
 *
 * Only the descriptors of regular files count. Linux only. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kDescriptors = 65536 };

static _Atomic long long writtenBytes[kDescriptors];

static ssize_t (*real_write)(int, const void *, size_t);
static int (*real_close)(int);
static int (*real_fsync)(int);
static int (*real_fdatasync)(int);

static void resolve(void)
{
    if (!real_write) {
        real_write = (ssize_t(*)(int, const void *, size_t))dlsym(RTLD_NEXT, "write");
        real_close = (int (*)(int))dlsym(RTLD_NEXT, "close");
        real_fsync = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
        real_fdatasync = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    }
}

/* Whether the descriptor is a regular file in the folder that the variable
 * names. */
static int inFolder(int fd, const char *variable)
{
    const char *folder = getenv(variable);
    struct stat info;
    if (!folder || fd < 0 || fd >= kDescriptors || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    char link[64], target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0)
        return 0;
    target[length] = '\0';
    const size_t folderLength = strlen(folder);
    return strncmp(target, folder, folderLength) == 0 && target[folderLength] == '/';
}

ssize_t write(int fd, const void *data, size_t size)
{
    resolve();
    if (inFolder(fd, "FAILINGDISK_WRITE")) {
        const char *after = getenv("FAILINGDISK_AFTER");
        const long long limit = after ? atoll(after) : 0;
        if (writtenBytes[fd] + (long long)size > limit) {
            errno = EIO;
            return -1;
        }
    }
    const ssize_t written = real_write(fd, data, size);
    if (written > 0 && fd >= 0 && fd < kDescriptors)
        writtenBytes[fd] += written;
    return written;
}

static int refusedFlush(int fd)
{
    return fd >= 0 && fd < kDescriptors && writtenBytes[fd] > 0 && inFolder(fd, "FAILINGDISK_FLUSH");
}

/* A flush as the real one, refused where the disk refuses it. */
static int flushed(int fd, int (*real)(int))
{
    if (refusedFlush(fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

int fsync(int fd)
{
    resolve();
    return flushed(fd, real_fsync);
}

int fdatasync(int fd)
{
    resolve();
    return flushed(fd, real_fdatasync);
}

int close(int fd)
{
    resolve();
    const int refused = refusedFlush(fd);
    if (fd >= 0 && fd < kDescriptors)
        writtenBytes[fd] = 0;
    const int closed = real_close(fd);
    if (refused && closed == 0) {
        errno = EIO;
        return -1;
    }
    return closed;
}
