// SPDX-License-Identifier: ISC
/* Takes CAP_SYS_RAWIO out of every capability set this process and the
 * programs it starts could draw on (bounding, ambient, effective, permitted,
 * inheritable), so that nothing run from here can reach a real I/O port.
 * Returns 0, or -1 when the capability could not be dropped. C and C++. */
#ifndef IOPORT_PORT_ACCESS_H
#define IOPORT_PORT_ACCESS_H

#include <linux/capability.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

static inline int DropPortAccess(void)
{
    prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    if (prctl(PR_CAPBSET_READ, CAP_SYS_RAWIO) == 1 && prctl(PR_CAPBSET_DROP, CAP_SYS_RAWIO) != 0) {
        /* An ordinary user (a package build) may not shrink the bounding
           set; without new privileges at exec, no file's capability can
           hand it the right either. */
        if (geteuid() == 0 || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
            return -1;
    }
    struct __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    struct __user_cap_data_struct data[2];
    memset(data, 0, sizeof data);
    if (syscall(SYS_capget, &header, data) != 0)
        return -1;
    const unsigned bit = 1u << CAP_SYS_RAWIO;
    data[0].effective &= ~bit;
    data[0].permitted &= ~bit;
    data[0].inheritable &= ~bit;
    if (syscall(SYS_capset, &header, data) != 0)
        return -1;
    /* Root without it in the bounding set cannot get it back at exec. */
    if (prctl(PR_CAPBSET_READ, CAP_SYS_RAWIO) == 1 && geteuid() == 0)
        return -1;
    return 0;
}

#endif
