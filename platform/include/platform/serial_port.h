#pragma once
// Serial ports over termios, in raw mode. Reads and writes wait through
// poll() with the time-outs of the port; a blocked reader is woken by stop()
// (an eventfd), never by closing the descriptor under it: close() first
// stops, then waits for the reader and writer to leave before closing.
//
// Port names: the program uses the device's names ("COM3:", "GPD1:").
// list_serial_ports() gives every real port of this machine with such a
// name: /dev/serial/by-id/* first, then /dev/ttyUSB*, /dev/ttyACM* and the
// /dev/ttyS* that have hardware behind them, one entry per device, numbered
// COM1, COM2, ... in that order. Aliases (configuration, tests) add names of
// their own; a name that starts with '/' is a Linux device path already.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct Serial_timeouts {
    unsigned read_interval_ms = 20;    // between two bytes, once one came
    unsigned read_total_ms = 500;      // for the whole read
    unsigned write_per_byte_ms = 10;
    unsigned write_total_ms = 1000;    // plus per byte
};

class Serial_port {
public:
    Serial_port();
    ~Serial_port();
    Serial_port(const Serial_port&) = delete;
    Serial_port& operator=(const Serial_port&) = delete;

    // Opens a Linux device path in raw mode; false and errno on failure.
    bool open(const std::string& device);
    void close();
    bool is_open() const;
    // Wakes a blocked read or write at once; they and later ones return what
    // they have (0) until the port is opened again. Any thread.
    void stop();
    // Takes back a stop(), so that the next read waits again. Call it only
    // once the reader that was stopped has left.
    void clear_stop();

    void set_timeouts(const Serial_timeouts& t);
    // Bytes read: 0 after the time-outs, when stopped or when closed; -1 on
    // an error.
    int read(void* buffer, size_t count);
    // Bytes written (fewer after the time-out); 0 when closed; -1 on an error.
    int write(const void* buffer, size_t count);

    // 0 and the line speed, or the error number.
    int get_baud(int& baud);
    // 0, or the error number; EINVAL for a speed termios does not know.
    int set_baud(int baud);

private:
    int fd_ = -1;
    int stop_fd_ = -1;
    Serial_timeouts timeouts_;
    mutable std::mutex state_mutex_;
    std::mutex read_mutex_;
    std::mutex write_mutex_;
};

struct Serial_port_name {
    std::string name;    // "COM1:"
    std::string device;  // "/dev/ttyUSB0"
};

std::vector<Serial_port_name> list_serial_ports();

// Adds (or, with an empty device, removes) a name for a device path.
void set_serial_port_alias(const std::string& name, const std::string& device);

// The folder the listing searches instead of "/dev" (tests); empty restores it.
void set_serial_device_folder(const std::string& folder);

// The Linux device of a port name ("COM3", "COM3:" and "com3:" are one
// name); empty when none is known.
std::string serial_device_for_name(const std::string& name);

}  // namespace platform
