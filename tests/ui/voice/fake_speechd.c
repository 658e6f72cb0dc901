/* A stand-in for speech-dispatcher's client library that says nothing and
 * writes each call, one line each, to the file VELUMO_FAKE_SPEECHD_LOG names:
 * what a test reads to know what the desktop's voice was asked. */
#include <stdio.h>
#include <stdlib.h>

struct SPDConnection {
    int unused;
};

static struct SPDConnection connection;

static void note(const char *what, const char *arg) {
    const char *path = getenv("VELUMO_FAKE_SPEECHD_LOG");
    FILE *f = path ? fopen(path, "a") : NULL;
    if (!f) return;
    fprintf(f, "%s%s%s\n", what, arg ? " " : "", arg ? arg : "");
    fclose(f);
}

struct SPDConnection *spd_open(const char *client, const char *conn, const char *user, int mode) {
    (void)conn;
    (void)user;
    (void)mode;
    note("OPEN", client);
    return &connection;
}

int spd_say(struct SPDConnection *c, int priority, const char *text) {
    (void)c;
    (void)priority;
    note("SPEAK", text);
    return 1;
}

int spd_cancel(struct SPDConnection *c) {
    (void)c;
    note("CANCEL", NULL);
    return 0;
}

void spd_close(struct SPDConnection *c) {
    (void)c;
    note("CLOSE", NULL);
}

int spd_set_language(struct SPDConnection *c, const char *language) {
    (void)c;
    note("SET LANGUAGE", language);
    return 0;
}

int spd_set_synthesis_voice(struct SPDConnection *c, const char *voice) {
    (void)c;
    note("SET SYNTHESIS_VOICE", voice);
    return 0;
}
