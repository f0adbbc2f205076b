// SPDX-License-Identifier: ISC
// Which ports a process may ask the kernel for.
#pragma once

// Whether the administrator's port list may bind this process: its exec
// raised its privileges (start-up read it). Costs no system call.
bool PortListMayBind();

// Whether a process the list may bind may ask for the `count` ports from
// `first`: only those the administrator's list names. A refusal by a list
// that cannot be read, or has a bad line, always writes its one line; with
// `say` set, a port the list leaves out does too.
bool ListAllowsPorts(int first, int count, bool say);

// Takes from the process any access to `port` it was started with (a
// parent's ioperm, or iopl, which opens every port), so that a port the list
// refused is never reached, whatever the process inherited. Where either
// cannot be given back, the process ends at once with the status of a
// refused port.
void DropInheritedAccess(int port);
