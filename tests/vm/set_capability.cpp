// SPDX-License-Identifier: ISC
// Gives a file the capability CAP_SYS_RAWIO, permitted and effective, as
// `setcap cap_sys_rawio=ep FILE` does; for the VM tests of the non-root
// set-up, where libcap's setcap (a dynamic executable) is not at hand.
// Usage: set_capability FILE
#include <linux/capability.h>
#include <stdio.h>
#include <sys/xattr.h>

int main(int count, char** arguments)
{
    if (count != 2) {
        fprintf(stderr, "usage: set_capability FILE\n");
        return 2;
    }
    vfs_cap_data capability = {};
    capability.magic_etc = VFS_CAP_REVISION_2 | VFS_CAP_FLAGS_EFFECTIVE;
    capability.data[CAP_TO_INDEX(CAP_SYS_RAWIO)].permitted = CAP_TO_MASK(CAP_SYS_RAWIO);
    if (setxattr(arguments[1], "security.capability", &capability, XATTR_CAPS_SZ_2, 0) != 0) {
        perror(arguments[1]);
        return 1;
    }
    return 0;
}
