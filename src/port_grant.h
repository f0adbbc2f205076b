// SPDX-License-Identifier: ISC
// Which ports a process may ask the kernel for.
#pragma once

// Whether the administrator's port list may bind this process: its exec
// raised its privileges (start-up read it). Costs no system call.
bool PortListMayBind();

// Whether a process the list may bind may ask for the `count` ports from
// `first`. A process that got its access from this program's own file
// capability (a member of the access group) may ask only for ports the
// administrator's list names; one that held CAP_SYS_RAWIO before may ask
// for any. A refusal by a list that cannot be read, or has a bad line,
// always writes its one line; with `say` set, a port the list leaves out
// does too.
bool ListAllowsPorts(int first, int count, bool say);
