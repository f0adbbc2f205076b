// SPDX-License-Identifier: ISC
#include "run.h"

#include "port_access.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Waits, at most a second, until the process sleeps in a system call: the
// fixture's pause after it said "ready". QEMU's user mode now and then dies
// of a signal that lands between the guest's write and its pause (seen
// about once in 150 sends to the i386 fixture); one that lands in
// the pause it delivers as the kernel would.
void AwaitAsleep(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    for (int tries = 0; tries < 1000; ++tries) {
        std::ifstream stat(path);
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The line reads like "123 (name) S 1 ...", and the name may itself hold ") ", so the last
        // one is searched for; the state letter follows it. No match means the process is gone and
        // there is nothing to wait for.
        const std::string::size_type end = text.rfind(") ");
        if (end == std::string::npos || text.compare(end + 2, 1, "S") == 0)
            return;
        usleep(1000);
    }
}

// For the forked child only. Descriptor 2 may already be redirected or closed, hence 3; _exit
// leaves the parent's exit handlers and buffered output alone. The test then sees status 127.
[[noreturn]] void ChildFails(const char* what)
{
    dprintf(3, "test harness: %s: %s\n", what, strerror(errno));
    _exit(127);
}

std::string ReadAll(int fd)
{
    std::string text;
    // The child wrote through the same open file, so the shared offset stands after its last byte;
    // without the rewind nothing would be read.
    lseek(fd, 0, SEEK_SET);
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    return text;
}

// Does one read and appends it, so text that arrives in pieces joins up. End of file, an error and
// an empty non-blocking descriptor all give false; a blocking one with no data waits.
bool ReadSome(int fd, std::string& into)
{
    char buffer[4096];
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0)
        return false;
    into.append(buffer, static_cast<size_t>(got));
    return true;
}

double Now()
{
    timespec now;
    // The monotonic clock keeps RunProgram's deadline right when the system time is changed.
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Before any test runs: the build under test, from the file CTest names.
const bool BuildConfigRead = [] {
    // This runs during static initialisation, in no fixed order against other files' initialisers.
    // A table elsewhere must therefore keep a variable's name and look it up inside the test.
    const char* path = getenv("IOPORT_BUILD_CONFIG");
    if (path == nullptr)
        return false;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        // Only the first equals sign splits: "A=b=c" sets A to "b=c". Lines without one are
        // skipped, and values already in the environment are replaced.
        size_t equals = line.find('=');
        if (equals != std::string::npos)
            setenv(line.substr(0, equals).c_str(), line.substr(equals + 1).c_str(), 1);
    }
    return true;
}();

} // namespace

std::vector<std::string> CommandFor(const std::string& executable)
{
    // The emulator's command may carry options (qemu-i386-static -cpu 486).
    std::vector<std::string> command;
    // Emulated() also guarantees that getenv does not return null below. The words are split at
    // white space alone; quotes have no special meaning.
    if (Emulated()) {
        std::istringstream words(getenv("IOPORT_EMULATOR"));
        for (std::string word; words >> word;)
            command.push_back(word);
    }
    // The executable comes last, so the arguments RunProgram appends go to it and not to the
    // emulator.
    command.push_back(executable);
    return command;
}

bool Emulated()
{
    const char* emulator = getenv("IOPORT_EMULATOR");
    // A variable that is set but empty counts as no emulator.
    return emulator != nullptr && *emulator != '\0';
}

// Goes through every step the Terminal case needs, down to opening the slave side, and closes it
// all again. RunProgram aborts when its terminal setup fails, so a test asks here first and skips.
bool TerminalUsable()
{
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return false;
    const char* name = grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
    int slave = name != nullptr ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (slave >= 0)
        close(slave);
    close(master);
    return slave >= 0;
}

void PrintArguments(const std::vector<std::string>& arguments, std::ostream* out)
{
    *out << "{";
    for (const auto& argument : arguments) {
        *out << " \"";
        // A numeral of 131071 bytes would swamp the test log, so it shows as its first 20
        // characters and its length.
        if (argument.size() > 40)
            *out << argument.substr(0, 20) << "... (" << argument.size() << " bytes)";
        else
            for (unsigned char c : argument)
                if (c >= 32 && c < 127)
                    *out << static_cast<char>(c);
                else
                    *out << "\\x" << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
        *out << "\"";
    }
    *out << " }";
}

// A missing or empty variable ends the whole test program with status 2, not just the one test.
std::string ExecutableFrom(const char* variable)
{
    const char* path = getenv(variable);
    if (path == nullptr || *path == '\0') {
        fprintf(stderr, "%s is not set\n", variable);
        exit(2);
    }
    return path;
}

// Sets up the streams, forks, prepares the child's state and execs; the parent then polls, signals
// if asked, reaps the child and collects its output. The first word of `command` must be a path,
// since execve does not search PATH.
Outcome RunProgram(const std::vector<std::string>& command, const Invocation& invocation)
{
    int outFd = memfd_create("stdout", 0);
    // A file in memory takes any amount of text with nobody reading, so the program cannot block
    // on it, and a file-size limit applies to it as to a file on disk.
    int errFd = memfd_create("stderr", 0);
    int readyPipe[2] = {-1, -1};
    // A pipe lets the parent see "ready" while the program still runs. Close-on-exec drops the
    // original descriptors at exec; the copy dup2 makes stays open.
    if (invocation.signalWhenReady != 0 && pipe2(readyPipe, O_CLOEXEC) != 0)
        abort();
    int brokenPipe[2] = {-1, -1};
    if (invocation.error == ErrorStream::BrokenPipe) {
        if (pipe2(brokenPipe, O_CLOEXEC) != 0)
            abort();
        // With the only read end closed before the fork, the program's first write already meets a
        // broken pipe.
        close(brokenPipe[0]);
    }
    int terminal = -1;
    std::string slaveName;
    if (invocation.error == ErrorStream::Terminal) {
        terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0)
            abort();
        slaveName = ptsname(terminal);
    }

    std::vector<std::string> full = command;
    full.insert(full.end(), invocation.arguments.begin(), invocation.arguments.end());
    // These pointers lead into the strings of `full`, which must not change or go away before the
    // exec.
    std::vector<char*> argv;
    for (auto& text : full)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        // Descriptor 3 keeps the harness's own standard error for messages.
        dup2(2, 3);
        // This has to come before the exec: if the right cannot be dropped, the program under test
        // is never started.
        if (DropPortAccess() != 0)
            ChildFails("cannot drop CAP_SYS_RAWIO");
        // Deaths by signal are expected here; they must not litter core files.
        rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(readyPipe[1] >= 0 ? readyPipe[1] : outFd, 1);
        switch (invocation.error) {
        case ErrorStream::File:
            dup2(errFd, 2);
            break;
        case ErrorStream::Closed:
            close(2);
            break;
        case ErrorStream::BrokenPipe:
            dup2(brokenPipe[1], 2);
            break;
        case ErrorStream::ReadOnly:
            // Descriptor 2 is open here, but only for reading, so a write to it fails with EBADF.
            dup2(devnull, 2);
            break;
        case ErrorStream::Terminal: {
            // A new session has no controlling terminal, so the slave opened next becomes the
            // child's own.
            setsid();
            int slave = open(slaveName.c_str(), O_RDWR);
            if (slave < 0)
                ChildFails("open terminal");
            termios mode;
            tcgetattr(slave, &mode);
            // With translation on, each line would end in a carriage return, and ParseReport would
            // refuse the address as one character too long.
            cfmakeraw(&mode); // no line-feed translation
            tcsetattr(slave, TCSANOW, &mode);
            dup2(slave, 2);
            break;
        }
        }
        // This comes after the redirections, which would otherwise open 0 and 1 again.
        if (invocation.closeInputAndOutput) {
            close(0);
            close(1);
        }
        // Every signal back to its default, the C library's own (32, 33)
        // too, which signal() refuses: a build tool may leave any of them
        // ignored, and a SIGPIPE-ignoring parent would hide the pipe cases.
        struct {
            void (*handler)(int);
            unsigned long flags;
            void (*restorer)();
            unsigned long long mask;
        } byDefault = {SIG_DFL, 0, nullptr, 0};
        for (int number = 1; number <= 64; ++number)
            syscall(SYS_rt_sigaction, number, &byDefault, nullptr, sizeof byDefault.mask);
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int number : invocation.blockedSignals)
            sigaddset(&blocked, number);
        // Replaces the whole inherited mask, and must precede the raise calls below: a pending
        // signal that is not also blocked would act on the child at once. Mask, ignored signals
        // and pending signals all survive execve.
        sigprocmask(SIG_SETMASK, &blocked, nullptr);
        for (int number : invocation.ignoredSignals)
            signal(number, SIG_IGN);
        for (int number : invocation.pendingSignals)
            raise(number);
        // A negative limit leaves the inherited one. With 10, a longer write stores ten bytes and
        // the next one fails.
        if (invocation.fileSizeLimit >= 0) {
            rlimit size = {static_cast<rlim_t>(invocation.fileSizeLimit),
                           static_cast<rlim_t>(invocation.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &size);
        }
        char* noEnvironment[] = {nullptr};
        char* noArguments[] = {nullptr};
        // The path is argv[0] even when the program gets an empty argument list. execve returns
        // only on failure, so the line after it needs no test.
        execve(argv[0], invocation.noArgumentVector ? noArguments : argv.data(),
               invocation.emptyEnvironment ? noEnvironment : environ);
        ChildFails("exec");
    }
    // While the parent held this end open, the pipe would never reach end of file and the draining
    // loop below would hang.
    if (readyPipe[1] >= 0)
        close(readyPipe[1]);
    if (brokenPipe[1] >= 0)
        close(brokenPipe[1]);

    Outcome outcome;
    std::string readyText, terminalText;
    bool signalled = false;
    int status = 0;
    const double deadline = Now() + 60;
    // Each round waits at most 10 ms for output, then looks at the signal, the child and the
    // deadline. With nothing to watch, poll is just the pause.
    for (;;) {
        pollfd watch[2];
        int count = 0;
        if (readyPipe[0] >= 0)
            watch[count++] = {readyPipe[0], POLLIN, 0};
        if (terminal >= 0)
            watch[count++] = {terminal, POLLIN, 0};
        poll(watch, static_cast<nfds_t>(count), 10);
        // Reading during the run keeps a full pipe or terminal buffer from stopping the program. A
        // failed read is ignored, since only the child's end or the deadline leaves the loop.
        for (int i = 0; i < count; ++i)
            if (watch[i].revents & (POLLIN | POLLHUP))
                ReadSome(watch[i].fd, watch[i].fd == terminal ? terminalText : readyText);
        // The search covers all text so far, because "ready\n" may come in two reads; the flag
        // keeps the signal to a single sending.
        if (!signalled && invocation.signalWhenReady != 0 &&
            readyText.find("ready\n") != std::string::npos) {
            AwaitAsleep(child);
            kill(child, invocation.signalWhenReady);
            signalled = true;
        }
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (Now() > deadline) {
            // The second waitpid blocks until the killed child is reaped, and `status` then holds
            // SIGKILL. The note stays in front of whatever standard error had caught, which is
            // appended below.
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            outcome.err = "(killed by the test harness after 60 seconds)";
            break;
        }
    }
    if (readyPipe[0] >= 0) {
        // The child may have written just before it ended, so what is left in the pipe is read up
        // to end of file.
        while (ReadSome(readyPipe[0], readyText)) {
        }
        close(readyPipe[0]);
        outcome.out = readyText;
    } else {
        outcome.out = ReadAll(outFd);
    }
    if (terminal >= 0) {
        // Without this, a read could wait for as long as anything still held the slave side open.
        fcntl(terminal, F_SETFL, O_NONBLOCK);
        while (ReadSome(terminal, terminalText)) {
        }
        close(terminal);
        outcome.err += terminalText;
    } else {
        outcome.err += ReadAll(errFd);
    }
    close(outFd);
    close(errFd);
    // Only one of the two fields is set; the tests take a signal of 0 to mean that the program
    // ended by itself.
    if (WIFEXITED(status))
        outcome.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        outcome.signal = WTERMSIG(status);
    return outcome;
}

Outcome RunTool(const std::vector<std::string>& arguments)
{
    Invocation invocation;
    invocation.arguments = arguments;
    return RunProgram(CommandFor(ExecutableFrom("IOPORT_EXECUTABLE")), invocation);
}

// Runs the tool under strace, which answers the chosen call itself: "write" and "retval=10:when=1"
// become inject=write:retval=10:when=1. The trace goes to /dev/null, so standard error holds the
// tool's text, and strace passes on the tool's exit status. No emulator is put in front.
Outcome RunToolAnswering(const std::string& systemCall, const std::string& answer,
                         const std::vector<std::string>& arguments)
{
    Invocation invocation;
    invocation.arguments = arguments;
    return RunProgram({"/usr/bin/strace", "-qq", "-o", "/dev/null", "-e", "trace=" + systemCall, "-e",
                       "inject=" + systemCall + ":" + answer, ExecutableFrom("IOPORT_EXECUTABLE")},
                      invocation);
}

// Collects the loadable, executable segments at their link addresses, so a comparison with
// run-time addresses holds only for a program loaded where it was linked. A file that is
// unreadable or too short gives no ranges, and InCode then refuses every address.
std::vector<CodeRange> CodeRangesOf(const std::string& executable)
{
    std::ifstream file(executable, std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<CodeRange> ranges;
    // The 64-bit header is the larger of the two, so this one test covers both classes.
    if (image.size() < sizeof(Elf64_Ehdr))
        return ranges;
    const char* base = image.data();
    if (base[EI_CLASS] == ELFCLASS64) {
        auto header = reinterpret_cast<const Elf64_Ehdr*>(base);
        for (int i = 0; i < header->e_phnum; ++i) {
            auto segment = reinterpret_cast<const Elf64_Phdr*>(base + header->e_phoff) + i;
            if (segment->p_type == PT_LOAD && (segment->p_flags & PF_X))
                ranges.push_back({segment->p_vaddr, segment->p_vaddr + segment->p_memsz});
        }
    } else {
        auto header = reinterpret_cast<const Elf32_Ehdr*>(base);
        for (int i = 0; i < header->e_phnum; ++i) {
            auto segment = reinterpret_cast<const Elf32_Phdr*>(base + header->e_phoff) + i;
            if (segment->p_type == PT_LOAD && (segment->p_flags & PF_X))
                ranges.push_back({segment->p_vaddr, segment->p_vaddr + segment->p_memsz});
        }
    }
    return ranges;
}

// The end is exclusive: a segment at 0x1000 of 0x200 bytes holds 0x11ff but not 0x1200.
bool InCode(const std::vector<CodeRange>& ranges, unsigned long long address)
{
    for (const auto& range : ranges)
        if (address >= range.start && address < range.end)
            return true;
    return false;
}

// A final line feed ends the last line and starts no new one: "a\n" and "a" both give one line,
// "a\n\n" gives "a" and an empty one, and empty text gives none.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

namespace {

// Takes exactly `digits` upper-case hexadecimal digits, so missing leading zeros fail. Sixteen
// digits just fill the 64 bits. After a failure `address` may hold a partial value.
bool ParseAddress(const std::string& text, size_t digits, unsigned long long& address)
{
    if (text.size() != digits)
        return false;
    address = 0;
    for (char c : text) {
        int value;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else
            return false;
        address = address * 16 + static_cast<unsigned long long>(value);
    }
    return true;
}

} // namespace

// Accepts the error line, the same address again, one line per call and an empty line, and nothing
// else. The first mismatch ends the parse with its reason in `problem`; fields read before it stay
// filled.
Report ParseReport(const std::string& text, size_t addressDigits)
{
    Report report;
    auto fail = [&](const std::string& why) {
        report.problem = why;
        return report;
    };
    if (text.empty() || text.back() != '\n')
        return fail("does not end with a line feed");
    std::vector<std::string> lines = Lines(text);
    // Error line, repeated address and empty line are the least there can be; a report without
    // calls is well formed.
    if (lines.size() < 3)
        return fail("fewer than three lines");
    const std::string head = "Runtime error ";
    const std::string& first = lines[0];
    size_t at = first.find(" at $");
    if (first.rfind(head, 0) != 0 || at == std::string::npos)
        return fail("first line: " + first);
    // In "Runtime error 216 at $", `at` is 17 and the head 14 long, which leaves "216". In
    // "Runtime error at $" the two share a space, the length wraps round and the rest of the line
    // is taken, which the digit test refuses.
    std::string number = first.substr(head.size(), at - head.size());
    // At most five digits also keeps stoul from overflowing.
    if (number.empty() || number.size() > 5 || number[0] == '0' ||
        number.find_first_not_of("0123456789") != std::string::npos)
        return fail("error number: " + number);
    report.number = static_cast<unsigned>(std::stoul(number));
    if (!ParseAddress(first.substr(at + 5), addressDigits, report.address))
        return fail("first line's address: " + first);
    // Lines drops the final line feed, so the report's closing empty line appears as a last, empty
    // element.
    if (lines.back() != "")
        return fail("no empty line at the end");
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        unsigned long long address;
        if (lines[i].rfind("  $", 0) != 0 || !ParseAddress(lines[i].substr(3), addressDigits, address))
            return fail("address line: " + lines[i]);
        // The line after the error line repeats the fault's address and is not counted as a call:
        // 257 calls make a report of 260 lines.
        if (i == 1) {
            if (address != report.address)
                return fail("second line does not repeat the address");
        } else {
            report.calls.push_back(address);
        }
    }
    report.wellFormed = true;
    return report;
}

// Reads the class from the tool's ELF header: 16 digits for 64 bits, otherwise 8, also when the
// file cannot be read. Fixture reports are parsed with this width too, so both programs must be of
// the same class.
size_t AddressDigits()
{
    std::ifstream file(ExecutableFrom("IOPORT_EXECUTABLE"), std::ios::binary);
    char header[EI_NIDENT] = {};
    file.read(header, sizeof header);
    return header[EI_CLASS] == ELFCLASS64 ? 16 : 8;
}

// Uses EXPECT throughout, so a failed check still returns the report for the caller's own checks.
// `variable` must name the program that ran, because the fault's address is looked up in that
// file's code.
Report ExpectReport(const Outcome& outcome, unsigned number, const char* variable)
{
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, static_cast<int>(number));
    Report report = ParseReport(outcome.err, AddressDigits());
    EXPECT_TRUE(report.wellFormed) << report.problem << "\n" << outcome.err;
    EXPECT_EQ(report.number, number);
    const auto code = CodeRangesOf(ExecutableFrom(variable));
    EXPECT_TRUE(InCode(code, report.address)) << std::hex << report.address;
    return report;
}
