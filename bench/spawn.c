// SPDX-License-Identifier: ISC
/* A lean spawner: runs each program N times per round with posix_spawn and
 * waitpid, alternating the programs call by call so that they share the
 * machine's noise, and prints each program's median cost per call over the
 * rounds as a ratio to the first program's (the floor).
 *
 * Usage: spawn ROUNDS CALLS NAME=PROGRAM[,ARG...] ...
 *
 * It drops CAP_SYS_RAWIO before anything else: no program it runs may reach a
 * real I/O port. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "../tests/support/port_access.h"

extern char** environ;

enum { MaxPrograms = 8, MaxArguments = 8, MaxRounds = 101 };

struct Program {
    const char* name;
    char* argv[MaxArguments + 1];
    double perCall[MaxRounds];
};

static double Now(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

static int Compare(const void* a, const void* b)
{
    double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static double Median(double* values, int count)
{
    double sorted[MaxRounds];
    memcpy(sorted, values, sizeof(double) * (size_t)count);
    qsort(sorted, (size_t)count, sizeof(double), Compare);
    return count % 2 ? sorted[count / 2] : (sorted[count / 2 - 1] + sorted[count / 2]) / 2;
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: spawn ROUNDS CALLS NAME=PROGRAM[,ARG...] ...\n");
        return 2;
    }
    if (DropPortAccess() != 0) {
        perror("spawn: dropping CAP_SYS_RAWIO");
        return 2;
    }
    int rounds = atoi(argv[1]), calls = atoi(argv[2]), count = 0;
    if (rounds < 1 || rounds > MaxRounds || calls < 1)
        return 2;
    static struct Program programs[MaxPrograms];
    for (int i = 3; i < argc && count < MaxPrograms; ++i) {
        struct Program* p = &programs[count++];
        char* description = strdup(argv[i]);
        char* equals = strchr(description, '=');
        if (equals == NULL)
            return 2;
        *equals = '\0';
        p->name = description;
        int n = 0;
        for (char* part = strtok(equals + 1, ","); part != NULL && n < MaxArguments; part = strtok(NULL, ","))
            p->argv[n++] = strcmp(part, "''") == 0 ? "" : part;
        p->argv[n] = NULL;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (int round = 0; round < rounds; ++round) {
        double spent[MaxPrograms] = {0};
        for (int call = 0; call < calls; ++call)
            for (int i = 0; i < count; ++i) {
                pid_t pid;
                double start = Now();
                if (posix_spawn(&pid, programs[i].argv[0], &actions, NULL, programs[i].argv, environ) != 0) {
                    perror(programs[i].argv[0]);
                    return 1;
                }
                int status;
                waitpid(pid, &status, 0);
                spent[i] += Now() - start;
            }
        for (int i = 0; i < count; ++i)
            programs[i].perCall[round] = spent[i] / calls;
    }
    printf("%-16s %12s %10s\n", "program", "us per call", "x floor");
    for (int i = 0; i < count; ++i) {
        double ratios[MaxRounds];
        for (int round = 0; round < rounds; ++round)
            ratios[round] = programs[i].perCall[round] / programs[0].perCall[round];
        printf("%-16s %12.1f %10.2f\n", programs[i].name, Median(programs[i].perCall, rounds) * 1e6,
               Median(ratios, rounds));
    }
    return 0;
}
