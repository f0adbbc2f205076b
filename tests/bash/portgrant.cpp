// SPDX-License-Identifier: ISC
// Another loadable builtin that changes the shell's port access behind the
// ioport builtin's back, as any loadable may:
//   portgrant PORT 1    asks for PORT (status 0 if granted, 1 if not)
//   portgrant PORT 0    gives it back
#include <stdlib.h>
#include <sys/io.h>

extern "C" {
#include <builtins.h>
#include <shell.h>
#include <common.h>
}

extern "C" int portgrant_builtin(WORD_LIST* list)
{
    if (list == nullptr || list->next == nullptr)
        return 2;
    const unsigned long port = strtoul(list->word->word, nullptr, 10);
    const int on = atoi(list->next->word->word);
    return ioperm(port, 1, on) == 0 ? 0 : 1;
}

extern "C" {
char portgrant_name[] = "portgrant";
char portgrant_usage[] = "portgrant PORT 1|0";
char* portgrant_doc[] = {portgrant_usage, nullptr};
struct builtin portgrant_struct = {portgrant_name, portgrant_builtin, BUILTIN_ENABLED,
                                   portgrant_doc, portgrant_usage, nullptr};
}
