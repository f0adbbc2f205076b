// SPDX-License-Identifier: ISC
// Random command lines against the tool and a real port, run as root inside
// the VMs. Every vector that forms a valid request names port 888 (the
// parallel port's data register, which keeps what was written), so no other
// device is ever touched. After each call: the status follows the table,
// nothing reached standard output, standard error holds one line exactly when
// an argument was bad, and port 888 holds what the last valid write put there.
//
// Usage: command_fuzz TOOL COUNT SEED   (the seed is printed, for a replay)
#include "../fuzz/oracle.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/io.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::mt19937 Random;

unsigned Below(unsigned bound) { return static_cast<unsigned>(Random() % bound); }

std::string Zeros(unsigned most) { return std::string(Below(most + 1), '0'); }

// A byte from the classes that matter: digits, signs, blanks, letters,
// control characters and bytes above 127 (never NUL: it cannot be passed).
char RandomByte()
{
    static const char Classes[][16] = {"0123456789", "+-", " \t", "abcxXzZ", "\x01\x1b\n\r\x7f", "\x80\xb3\xd9\xff"};
    const char* chosen = Classes[Below(6)];
    return chosen[Below(static_cast<unsigned>(strlen(chosen)))];
}

std::string RandomArgument()
{
    switch (Below(6)) {
    case 0: // a small numeral, around the byte and port ranges
        return Zeros(3) + std::to_string(Below(1100));
    case 1: // a numeral of up to 400 digits
    {
        std::string digits = Zeros(Below(2) ? 3 : 397);
        for (unsigned n = Below(400 - static_cast<unsigned>(digits.size()) + 1); n > 0; --n)
            digits += static_cast<char>('0' + Below(10));
        return digits;
    }
    case 2: // a numeral with one stray byte
    {
        std::string text = std::to_string(Below(1100));
        char stray;
        do
            stray = RandomByte();
        while (stray >= '0' && stray <= '9');
        text.insert(Below(static_cast<unsigned>(text.size()) + 1), 1, stray);
        return text;
    }
    case 3:
        return "";
    default: // random bytes, mostly short
    {
        unsigned length = Below(2) ? Below(8) : Below(401);
        std::string text;
        for (unsigned n = 0; n < length; ++n)
            text += RandomByte();
        return text;
    }
    }
}

std::string Printable(const std::string& text)
{
    std::string shown = "\"";
    for (unsigned char c : text) {
        if (c >= 32 && c < 127 && c != '"' && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        }
    }
    return shown + "\"";
}

std::string ReadFile(const char* path)
{
    std::string text;
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
        return text;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    fclose(file);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: command_fuzz TOOL COUNT SEED\n");
        return 2;
    }
    const char* tool = argv[1];
    int count = atoi(argv[2]);
    unsigned long seed = strtoul(argv[3], nullptr, 10);
    Random.seed(static_cast<std::mt19937::result_type>(seed));
    printf("random command lines: %d, seed %lu\n", count, seed);
    if (ioperm(888, 1, 1) != 0) {
        perror("command_fuzz: ioperm (run as root)");
        return 2;
    }
    int last = inb(888);
    int failures = 0, probes = 0, reads = 0, writes = 0, rejected = 0;
    for (int i = 0; i < count; ++i) {
        std::vector<std::string> arguments;
        // The first two arguments are often plain numerals in range, so that
        // reads and writes come as often as rejections.
        for (unsigned n = Below(5); n > 0; --n)
            arguments.push_back(arguments.size() < 2 && Below(2) ? Zeros(2) + std::to_string(Below(300))
                                                               : RandomArgument());
        int expected;
        bool bad = false; // a rejected argument (a read may also give 2)
        int written = last;
        if (arguments.empty()) {
            expected = 0; // root's probe is granted
        } else {
            Expected port = ExpectedReading(arguments[0]);
            if (!port.numeral || !port.exact || port.value > 1023) {
                expected = 2;
                bad = true;
            } else {
                // A valid port number: make it 888, whatever it was.
                arguments[0] = Zeros(Below(2) ? 3 : 300) + "888";
                if (arguments.size() == 1) {
                    expected = last;
                } else {
                    Expected byte = ExpectedReading(arguments[1]);
                    if (!byte.numeral || !byte.exact || byte.value > 255) {
                        expected = 2;
                        bad = true;
                    } else {
                        expected = 0;
                        written = static_cast<int>(byte.value);
                    }
                }
            }
        }
        if (arguments.empty())
            ++probes;
        else if (bad)
            ++rejected;
        else if (arguments.size() == 1)
            ++reads;
        else
            ++writes;
        pid_t child = fork();
        if (child == 0) {
            int out = open("/tmp/fuzz-out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = open("/tmp/fuzz-err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<char*> vector{const_cast<char*>("ioport")};
            for (auto& argument : arguments)
                vector.push_back(argument.data());
            vector.push_back(nullptr);
            char* environment[] = {nullptr};
            execve(tool, vector.data(), environment);
            _exit(127);
        }
        int status;
        waitpid(child, &status, 0);
        std::string out = ReadFile("/tmp/fuzz-out"), err = ReadFile("/tmp/fuzz-err");
        int now = inb(888);
        std::string problem;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != expected)
            problem = "status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                      ", not " + std::to_string(expected);
        else if (!out.empty())
            problem = "wrote to standard output";
        else if (bad && !(err.rfind("ioport: ", 0) == 0 && err.find('\n') == err.size() - 1))
            problem = "not one diagnostic line: " + Printable(err);
        else if (!bad && !err.empty())
            problem = "wrote to standard error: " + Printable(err);
        else if (now != written)
            problem = "port 888 holds " + std::to_string(now) + ", not " + std::to_string(written);
        last = now;
        if (!problem.empty()) {
            ++failures;
            printf("# failed: command line %d of seed %lu: %s; arguments:", i, seed, problem.c_str());
            for (auto& argument : arguments)
                printf(" %s", Printable(argument).c_str());
            printf("\n");
        }
    }
    printf("%d random command lines (%d probes, %d reads, %d writes, %d rejected), %d failed (seed %lu)\n",
           count, probes, reads, writes, rejected, failures, seed);
    return failures == 0 ? 0 : 1;
}
