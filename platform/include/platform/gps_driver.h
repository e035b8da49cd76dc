#pragma once
// The system's GPS driver: a service that owns the receiver, parses what it
// says and hands out the latest position on request. On Linux it is gpsd,
// reached through libgps (gps_driver_gpsd.cpp); tests hand in drivers of
// their own.
//
// Use: open() with two events (set on every new position, and on changes of
// the device's state), then get_position() whenever the first is signalled,
// and close() when done. The driver never calls back; it only sets events.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/handle.h"

namespace platform {

// Which members of a Gps_position hold values.
namespace gps_valid {
constexpr uint32_t utc_time = 0x1;
constexpr uint32_t latitude = 0x2;
constexpr uint32_t longitude = 0x4;
constexpr uint32_t speed = 0x8;
constexpr uint32_t heading = 0x10;
constexpr uint32_t altitude_sea_level = 0x40;
constexpr uint32_t altitude_ellipsoid = 0x80;
constexpr uint32_t horizontal_dilution = 0x200;
constexpr uint32_t vertical_dilution = 0x400;
constexpr uint32_t satellite_count = 0x800;
constexpr uint32_t satellites_used_prns = 0x1000;
constexpr uint32_t satellites_in_view = 0x2000;
constexpr uint32_t in_view_prn = 0x4000;
constexpr uint32_t in_view_elevation = 0x8000;
constexpr uint32_t in_view_azimuth = 0x10000;
constexpr uint32_t in_view_snr = 0x20000;
}  // namespace gps_valid

// Room for satellites in a position record. A driver may report more in
// view (`satellites_in_view`) than the arrays hold; readers take at most
// this many.
constexpr int gps_max_satellites = 12;

struct Gps_utc_time {
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
};

// One position as the driver knows it; only members whose bit is set in
// `valid_fields` mean anything, except that a position without both its
// bits reads 0/0 (readers drop such records by that).
struct Gps_position {
    uint32_t valid_fields = 0;
    Gps_utc_time utc_time;
    double latitude = 0.0;   // degrees, north positive
    double longitude = 0.0;  // degrees, east positive
    float speed = 0.0f;      // knots
    float heading = 0.0f;    // degrees clockwise from true north
    float altitude_sea_level = 0.0f;  // metres
    float altitude_ellipsoid = 0.0f;  // metres
    float horizontal_dilution = 0.0f;
    float vertical_dilution = 0.0f;
    uint32_t satellite_count = 0;  // used in the solution
    uint32_t satellites_used_prns[gps_max_satellites] = {};
    uint32_t satellites_in_view = 0;
    uint32_t in_view_prn[gps_max_satellites] = {};
    uint32_t in_view_elevation[gps_max_satellites] = {};  // degrees
    uint32_t in_view_azimuth[gps_max_satellites] = {};    // degrees
    uint32_t in_view_snr[gps_max_satellites] = {};        // dB-Hz
};

// An open connection to the driver; only the driver that opened it knows
// what it is.
class Gps_device {
public:
    virtual ~Gps_device() = default;
};

class Gps_driver {
public:
    virtual ~Gps_driver() = default;

    // Whether the driver is there at all; a driver that is not loaded opens
    // nothing.
    virtual bool loaded() const = 0;
    // Opens the device. `new_location` is set for every new position,
    // `device_state` when the device's state changes; both stay the caller's
    // and must outlive close(). Null on failure.
    virtual Gps_device* open(Handle new_location, Handle device_state) = 0;
    // Copies the latest position when it is at most `max_age_ms` old:
    // 0 on success, else an error number (ENODATA: none that recent).
    virtual uint32_t get_position(Gps_device* device, Gps_position& position, uint32_t max_age_ms) = 0;
    // Closes and frees the device; no event is set after it returned.
    virtual void close(Gps_device* device) = 0;
};

// The machine's driver: gpsd through libgps.
std::shared_ptr<Gps_driver> system_gps_driver();

// Where the gpsd driver connects, "host:port" (an IPv6 address in
// brackets: "[::1]:2947"); "localhost:2947" until set. Later opens use it.
void set_gpsd_server(const std::string& host_port);
std::string gpsd_server();

}  // namespace platform
