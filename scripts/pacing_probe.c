/* A control for the pacing measurement: sleeps to 1/60 s deadlines exactly
 * as the program's frame clock does (absolute deadlines, smallest timer
 * slack), doing nothing else, and reports its intervals. Run beside the
 * program, it shows how late this machine wakes a process that has no work
 * at all: intervals the program cannot beat.
 *
 *   pacing_probe SECONDS */
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <time.h>

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char **argv) {
    const double seconds = argc > 1 ? atof(argv[1]) : 10.0;
    const double period = 1.0 / 60.0;
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    const double start = now();
    double next = start + period, last = start, worst = 0.0;
    long frames = 0, over20 = 0, over25 = 0;
    while (now() - start < seconds) {
        struct timespec ts;
        ts.tv_sec = (time_t)next;
        ts.tv_nsec = (long)((next - (double)ts.tv_sec) * 1e9);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, NULL);
        const double t = now(), interval = t - last;
        last = t;
        frames++;
        if (interval > worst) worst = interval;
        over20 += interval > 0.020;
        over25 += interval > 0.025;
        next += period;
        if (t - next > period) next = t + period; /* a whole frame late: afresh */
    }
    printf("control (a process that only sleeps to the same deadlines): %ld intervals, worst %.2f ms, "
           "over 20 ms %ld, over 25 ms %ld\n",
           frames, worst * 1e3, over20, over25);
    return 0;
}
