/* Preloaded into the program: the password database has no entry for the
 * user, as for a user id a container or a service made up. */
#include <pwd.h>
#include <stddef.h>

int getpwuid_r(uid_t uid, struct passwd *entry, char *buf, size_t size, struct passwd **result) {
    (void)uid;
    (void)entry;
    (void)buf;
    (void)size;
    *result = NULL;
    return 0;
}

struct passwd *getpwuid(uid_t uid) {
    (void)uid;
    return NULL;
}
