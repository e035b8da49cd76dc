// Writes a 16-bit PCM WAV file with a sine tone (frequency 0: silence), the
// raw material of the audio tests' prompts:
//   device_tone_wav OUT.wav CHANNELS RATE MILLISECONDS FREQUENCY
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Appends the value lowest byte first; for example, 0x1234 over 2 bytes gives 0x34 then 0x12, as
// WAV expects.
void put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s OUT.wav CHANNELS RATE MILLISECONDS FREQUENCY\n", argv[0]);
        return 2;
    }
    const int channels = std::atoi(argv[2]);
    const int rate = std::atoi(argv[3]);
    const long ms = std::atol(argv[4]);
    const double frequency = std::atof(argv[5]);
    // For example, 22050 Hz for 500 ms gives 11025 frames, and with 2 channels of 2 bytes that is
    // 44100 data bytes.
    const long frames = rate * ms / 1000;
    const uint32_t dataBytes = static_cast<uint32_t>(frames * channels * 2);
    std::vector<uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts everything after this field: the 36 header bytes that follow, plus the
    // data.
    put(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(out, 16, 4);
    put(out, 1, 2);
    put(out, static_cast<uint32_t>(channels), 2);
    put(out, static_cast<uint32_t>(rate), 4);
    // Byte rate and then block align, both with 2 bytes per sample of each channel.
    put(out, static_cast<uint32_t>(rate * channels * 2), 4);
    put(out, static_cast<uint32_t>(channels * 2), 2);
    put(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(out, dataBytes, 4);
    const double pi = std::acos(-1.0);
    for (long i = 0; i < frames; ++i) {
        // The amplitude is 8000 of the 32767 available; a frequency of 0 gives sin(0), so every
        // sample is silent.
        auto sample = static_cast<int16_t>(8000.0 * std::sin(2.0 * pi * frequency * static_cast<double>(i) / rate));
        for (int c = 0; c < channels; ++c) put(out, static_cast<uint16_t>(sample), 2);
    }
    FILE* file = std::fopen(argv[1], "wb");
    // A failed open, a short write or a failed close is reported and returns 1.
    if (!file || std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
