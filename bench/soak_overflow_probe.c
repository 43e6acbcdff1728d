/* Preloaded into the watch harness by bench/soak.sh: tells, on standard error, each time the
 * kernel reports an inotify queue overflow to the process, so the soak can say whether events
 * were lost to the kernel and whether watching went on afterwards. It only looks at what read()
 * returns on inotify descriptors; the program itself is unchanged.
 *
 * Build: cc -O2 -shared -fPIC -o soak_overflow_probe.so soak_overflow_probe.c -ldl */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <sys/inotify.h>
#include <time.h>
#include <unistd.h>

enum { MaxFd = 65536 };
static volatile unsigned char isInotify[MaxFd];

static void remember(int fd, unsigned char value)
{
    if (fd >= 0 && fd < MaxFd) {
        isInotify[fd] = value;
    }
}

int inotify_init1(int flags)
{
    static int (*real)(int);
    if (!real) {
        real = (int (*)(int))dlsym(RTLD_NEXT, "inotify_init1");
    }
    const int fd = real(flags);
    remember(fd, 1);
    return fd;
}

int inotify_init(void)
{
    return inotify_init1(0);
}

int close(int fd)
{
    static int (*real)(int);
    if (!real) {
        real = (int (*)(int))dlsym(RTLD_NEXT, "close");
    }
    remember(fd, 0);
    return real(fd);
}

static void reportOverflows(const char* buffer, ssize_t length)
{
    for (ssize_t offset = 0; offset + (ssize_t)sizeof(struct inotify_event) <= length;) {
        struct inotify_event event;
        memcpy(&event, buffer + offset, sizeof event);
        if (event.mask & IN_Q_OVERFLOW) {
            struct timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            char line[96];
            const int size = snprintf(line, sizeof line, "soak-probe: IN_Q_OVERFLOW at %.3f\n",
                                      (double)now.tv_sec + (double)now.tv_nsec / 1e9);
            if (size > 0 && write(2, line, (size_t)size) < 0) {
                return;
            }
        }
        offset += (ssize_t)(sizeof(struct inotify_event) + event.len);
    }
}

ssize_t read(int fd, void* buffer, size_t count)
{
    static ssize_t (*real)(int, void*, size_t);
    if (!real) {
        real = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    }
    const ssize_t length = real(fd, buffer, count);
    if (length > 0 && fd >= 0 && fd < MaxFd && isInotify[fd]) {
        reportOverflows((const char*)buffer, length);
    }
    return length;
}
