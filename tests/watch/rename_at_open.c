/* Renames a folder the moment another process opens a watched folder: the race of a folder
 * renamed while the engine reads it, made repeatable.
 *
 * Usage: rename_at_open WATCHED FROM TO READY
 * Watches WATCHED for IN_OPEN, creates READY, waits for the first open (at most 60 s), then
 * renames FROM to TO. Exits 0 once renamed, 1 on a failure, 2 when no open came. */

#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: rename_at_open WATCHED FROM TO READY\n");
        return 1;
    }
    const int inotify = inotify_init1(IN_CLOEXEC);
    if (inotify < 0 || inotify_add_watch(inotify, argv[1], IN_OPEN | IN_ONLYDIR) < 0) {
        perror("rename_at_open: watching");
        return 1;
    }
    const int ready = open(argv[4], O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (ready < 0) {
        perror("rename_at_open: ready file");
        return 1;
    }
    close(ready);
    struct pollfd opened = {inotify, POLLIN, 0};
    if (poll(&opened, 1, 60000) != 1) {
        fprintf(stderr, "rename_at_open: %s was not opened\n", argv[1]);
        return 2;
    }
    if (rename(argv[2], argv[3]) != 0) {
        perror("rename_at_open: rename");
        return 1;
    }
    return 0;
}
