// The WAV sink: a canonical 44-byte RIFF header whose sizes are written again
// after every block, so the file is complete even when the program stops
// without closing the device.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/log.h"
#include "wave_out_backends.h"
#include "wave_out_queued.h"

namespace platform {

namespace {

// Writes little-endian, as the RIFF header needs; put32 is two put16 calls, low half first.
void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFFu);
    put16(p + 2, v >> 16);
}

class Wav_file_wave_out : public Queued_wave_out {
public:
    Wav_file_wave_out(const Wave_format& format, Wave_done_callback callback, void* context, FILE* file)
        : Queued_wave_out(format, callback, context, 0.0), file_(file) {
        // Written before any block with a data size of zero, so even an empty recording is a valid
        // file.
        write_header();
    }
    ~Wav_file_wave_out() override {
        // The worker has to stop before the file is closed, because consume() writes to file_ on
        // that thread.
        shut_down();
        std::fclose(file_);
    }

protected:
    void consume(const Wave_header& header) override {
        // Works on a copy, so the volume scaling leaves the caller's block untouched.
        std::vector<int16_t> samples(header.length / 2);
        std::memcpy(samples.data(), header.data, samples.size() * 2);
        apply_wave_volume(samples.data(), samples.size(), format_.channels, wave_out_volume());
        // Unsigned wrap-around: if adding this length would pass the 32-bit size, the block is
        // skipped, though it is still reported done.
        if (data_bytes_ + header.length < data_bytes_) return;  // a WAV file ends at 4 GiB
        // write_header leaves the position at the start, so each block seeks to the end before it
        // is appended.
        std::fseek(file_, 0, SEEK_END);
        if (std::fwrite(samples.data(), 2, samples.size(), file_) != samples.size()) {
            log_printf("Wav_file_wave_out: write failed: %s", std::strerror(errno));
            return;
        }
        // data_bytes_ grows only after a complete write, so the header never counts a failed
        // block.
        data_bytes_ += header.length;
        write_header();
    }

private:
    void write_header() {
        uint8_t h[44];
        std::memcpy(h, "RIFF", 4);
        // The RIFF size counts everything after its own field: 36 more header bytes plus the data.
        put32(h + 4, 36 + data_bytes_);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        put32(h + 16, 16);
        put16(h + 20, 1);  // PCM
        put16(h + 22, static_cast<uint32_t>(format_.channels));
        put32(h + 24, static_cast<uint32_t>(format_.sample_rate));
        put32(h + 28, static_cast<uint32_t>(format_.sample_rate * format_.block_align()));
        put16(h + 32, static_cast<uint32_t>(format_.block_align()));
        put16(h + 34, static_cast<uint32_t>(format_.bits_per_sample));
        std::memcpy(h + 36, "data", 4);
        put32(h + 40, data_bytes_);
        std::fseek(file_, 0, SEEK_SET);
        std::fwrite(h, 1, sizeof h, file_);
        std::fflush(file_);
    }

    FILE* file_;
    uint32_t data_bytes_ = 0;
};

std::string numbered_path(const std::string& path, uint64_t opening) {
    if (opening <= 1) return path;
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    // A dot counts as an extension only after the last slash. For example, out/rec.wav at opening
    // 3 gives out/rec-3.wav, and dir.d/rec gives dir.d/rec-3.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
    return path.substr(0, dot) + "-" + std::to_string(opening) + path.substr(dot);
}

}  // namespace

std::unique_ptr<Wave_out> open_wav_file_wave_out(const Wave_format& format, Wave_done_callback callback,
                                                 void* context, const std::string& path, uint64_t opening) {
    std::string target = numbered_path(path, opening);
    // The e in the mode asks glibc to open the file close-on-exec.
    FILE* file = target.empty() ? nullptr : std::fopen(target.c_str(), "wbe");
    if (!file) {
        log_printf("wave_out_open(): cannot create the WAV file \"%s\": %s", target.c_str(),
                   target.empty() ? "no path" : std::strerror(errno));
        return nullptr;
    }
    return std::make_unique<Wav_file_wave_out>(format, callback, context, file);
}

}  // namespace platform
