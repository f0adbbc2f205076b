// SPDX-License-Identifier: ISC
// Prints the tones in a WAV file that QEMU recorded from the PC speaker, one
// line each: the frequency in hertz and the length in milliseconds. QEMU
// writes samples only while the speaker is on, so the tones follow one
// another without silence between them; a tone is a run of periods (rising
// crossings of the first channel's middle level) whose lengths agree within
// 3% and a sample and a half. Runs shorter than 20 ms are the seams between tones and are left out.
// Usage: tones FILE.wav
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

unsigned Little(const std::vector<unsigned char>& bytes, size_t at, int size)
{
    unsigned value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes.at(at + i);
    return value;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount != 2)
        return 2;
    std::ifstream file(arguments[1], std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), {});
    if (bytes.size() < 12 || memcmp(&bytes[0], "RIFF", 4) != 0 || memcmp(&bytes[8], "WAVE", 4) != 0) {
        fprintf(stderr, "tones: %s is not a WAV file\n", arguments[1]);
        return 1;
    }
    unsigned channels = 0, rate = 0, bits = 0;
    std::vector<int> samples;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        unsigned size = Little(bytes, at + 4, 4);
        // QEMU leaves the data chunk's size at zero until it closes the file.
        if (memcmp(&bytes[at], "data", 4) == 0 && (size == 0 || at + 8 + size > bytes.size()))
            size = static_cast<unsigned>(bytes.size() - at - 8);
        if (memcmp(&bytes[at], "fmt ", 4) == 0) {
            channels = Little(bytes, at + 10, 2);
            rate = Little(bytes, at + 12, 4);
            bits = Little(bytes, at + 22, 2);
        } else if (memcmp(&bytes[at], "data", 4) == 0 && bits == 16 && channels > 0) {
            for (size_t s = at + 8; s + 2 * channels <= at + 8 + size; s += 2 * channels)
                samples.push_back(static_cast<int16_t>(Little(bytes, s, 2)));
        }
        at += 8 + size + (size & 1);
    }
    if (rate == 0 || samples.empty()) {
        fprintf(stderr, "tones: no 16-bit samples in %s\n", arguments[1]);
        return 1;
    }
    int low = samples[0], high = samples[0];
    for (int sample : samples) {
        low = sample < low ? sample : low;
        high = sample > high ? sample : high;
    }
    const int middle = (low + high) / 2;
    std::vector<size_t> rises;
    for (size_t i = 1; i < samples.size(); ++i)
        if (samples[i - 1] < middle && samples[i] >= middle)
            rises.push_back(i);
    // Runs of periods of one length; a run as long as the last one's joins it.
    size_t first = 0;
    double lastHertz = 0, lastSeconds = 0;
    auto print = [&]() {
        if (lastSeconds > 0)
            printf("%.0f %.0f\n", lastHertz, lastSeconds * 1000);
    };
    for (size_t i = 1; i <= rises.size(); ++i) {
        bool ends = i == rises.size() || i + 1 == rises.size();
        if (!ends && i > first + 1) {
            double mean = double(rises[i] - rises[first]) / double(i - first);
            double period = double(rises[i + 1] - rises[i]);
            // A period is counted in whole samples: one more or less is noise.
            ends = period < mean * 0.97 - 1.5 || period > mean * 1.03 + 1.5;
        }
        if (!ends)
            continue;
        size_t last = i < rises.size() ? i : rises.size() - 1;
        if (last > first) {
            double seconds = double(rises[last] - rises[first]) / rate;
            double hertz = (last - first) / seconds;
            if (seconds >= 0.02 && hertz > lastHertz * 0.98 && hertz < lastHertz * 1.02) {
                lastSeconds += seconds;
            } else if (seconds >= 0.02) {
                print();
                lastHertz = hertz;
                lastSeconds = seconds;
            }
        }
        first = last;
    }
    print();
    return 0;
}
