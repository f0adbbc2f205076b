// SPDX-License-Identifier: ISC
// Runs a command as a user who holds CAP_SYS_RAWIO already, as a service
// does that its unit gives the capability (User=, AmbientCapabilities=):
// kept across the change of user, inheritable and ambient, so that every
// exec keeps it. Run as root.
// Usage: with_capability UID GID COMMAND...
#include <linux/capability.h>
#include <stdio.h>
#include <stdlib.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

int main(int count, char** arguments)
{
    if (count < 4) {
        fprintf(stderr, "usage: with_capability UID GID COMMAND...\n");
        return 2;
    }
    uid_t user = static_cast<uid_t>(atoi(arguments[1]));
    gid_t group = static_cast<gid_t>(atoi(arguments[2]));
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3] = {};
    sets[CAP_TO_INDEX(CAP_SYS_RAWIO)].effective = CAP_TO_MASK(CAP_SYS_RAWIO);
    sets[CAP_TO_INDEX(CAP_SYS_RAWIO)].permitted = CAP_TO_MASK(CAP_SYS_RAWIO);
    sets[CAP_TO_INDEX(CAP_SYS_RAWIO)].inheritable = CAP_TO_MASK(CAP_SYS_RAWIO);
    if (prctl(PR_SET_KEEPCAPS, 1) != 0 || setgroups(1, &group) != 0 || setgid(group) != 0 ||
        setuid(user) != 0 || syscall(SYS_capset, &header, sets) != 0 ||
        prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_SYS_RAWIO, 0, 0) != 0) {
        perror("with_capability");
        return 1;
    }
    execvp(arguments[3], arguments + 3);
    perror(arguments[3]);
    return 127;
}
