#pragma once
// NMEA streams for the location tests, written by the stream generator: a
// straight drive east through the demo town's origin, one sentence group a
// second.
#include <string>

#include "nmea_gen/lib/nmea_stream.h"

namespace navtest {

// `seconds` groups (the drive is cut to that many RMC times) of the given
// sentence types, with noise when a seed is given.
inline std::string nmeaDrive(int seconds, unsigned types = nmeagen::all_types,
                             std::optional<uint32_t> noiseSeed = std::nullopt) {
    nmeagen::Drive drive;
    drive.polyline = {{37.5, 55.5}, {37.6, 55.5}};
    std::vector<nmeagen::Sample> samples = nmeagen::sample_drive(drive, 36.0);
    samples.resize(static_cast<size_t>(seconds));
    nmeagen::Options options;
    options.types = types;
    options.noise_seed = noiseSeed;
    return nmeagen::write_stream(samples, options);
}

}  // namespace navtest
