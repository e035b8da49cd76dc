#pragma once
// How the guidance widgets round and split the values they show. Distances
// are rounded to a display step that grows with the distance, so that a
// moving value does not flicker in its last digits.
#include <cstdint>

namespace zozodi {

// Metres rounded to the step: 1 below 25, 5 below 50, 10 below 250, 50
// below 1000, 100 below 10000, else 1000 (half a step rounds up). A value
// that is no number gives 0.
double snap_distance(double metres);
// The same for whole metres: step 1 up to 24, 5 up to 49, 10 up to 249, 50
// up to 999, 100 up to 9999, 1000 from 10000 on.
int64_t snap_distance_int(int64_t metres);

// A duration as hours, minutes and seconds, each modulo 256. Fractions of a
// second are dropped; a negative duration or one that is no number is 0.
struct SplitSeconds {
    uint8_t hours = 0;
    uint8_t minutes = 0;
    uint8_t seconds = 0;
};
SplitSeconds split_seconds(double seconds);

// 'N' above the equator, else 'S'; 'E' east of Greenwich, else 'W'.
char latitude_letter(double latitude);
char longitude_letter(double longitude);

// `value` truncated toward zero, held within the int range (0 for a value
// that is no number), so that any double can be printed with "%d".
int truncate_to_int(double value);

}  // namespace zozodi
