/* A session bus that has stopped answering: a unix socket at the path given
 * on the command line that takes every connection and never reads or writes
 * a byte. Runs until killed. */
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un sa;
    memset(&sa, 0, sizeof sa);
    sa.sun_family = AF_UNIX;
    snprintf(sa.sun_path, sizeof sa.sun_path, "%s", argv[1]);
    unlink(argv[1]);
    if (fd < 0 || bind(fd, (struct sockaddr *)&sa, sizeof sa) != 0 || listen(fd, 64) != 0) return 1;
    for (;;) {
        /* Accepted and kept open, so the other side never sees an end. */
        if (accept(fd, NULL, NULL) < 0) sleep(1);
    }
}
