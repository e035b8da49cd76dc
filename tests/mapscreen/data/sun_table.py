#!/usr/bin/env python3
"""Writes sun_table.csv: sunrise and sunset in UTC hours of six places on four
dates, computed step by step from the solar model the map screen uses, apart
from the program's own code, so that the table checks it.

Made with:  python3 tests/mapscreen/data/sun_table.py > tests/mapscreen/data/sun_table.csv
"""
import math

PLACES = [
    ("Vaduz", 47.1410, 9.5209),
    ("Moscow", 55.7558, 37.6173),
    ("Reykjavik", 64.1466, -21.9426),
    ("Quito", -0.1807, -78.4678),
    ("Sydney", -33.8688, 151.2093),
    ("San Francisco", 37.7749, -122.4194),
]
DATES = [(2013, 3, 20), (2013, 6, 21), (2013, 9, 22), (2013, 12, 21)]


def wrap(value, period):
    r = math.fmod(value, period)
    return r + period if r < 0 else r


def julian_date(y, m, d, hours):
    # Meeus, chapter 7, Gregorian calendar.
    if m <= 2:
        y -= 1
        m += 12
    a = y // 100
    b = 2 - a + a // 4
    return math.floor(365.25 * (y + 4716)) + math.floor(30.6001 * (m + 1)) + d + b - 1524.5 + hours / 24.0


def days_since_j2000(y, m, d, hours):
    return julian_date(y, m, d, hours) - 2451545.0


def rise_set(lat, lon, y, m, d):
    dn = days_since_j2000(y, m, d, 12)
    d0 = days_since_j2000(y, m, d, 0)
    t = dn / 36525.0
    obliquity = wrap((84381.448 - 46.815 * t - 0.00059 * t ** 2 + 0.001813 * t ** 3) / 3600.0, 360.0)
    lon_sun = wrap((1009667.85 + 129602771.27 * t + 1.089 * t ** 2) / 3600.0, 360.0)
    e, l = math.radians(obliquity), math.radians(lon_sun)
    dec = wrap(90.0 - math.degrees(math.acos(math.sin(e) * math.sin(l))), 360.0)
    ra = wrap(90.0 - math.degrees(math.atan2(math.cos(l), math.sin(l) * math.cos(e))), 360.0)
    ra_h = ra / 15.0

    whole = math.trunc(d0)
    rem = d0 - whole
    if rem >= 0.5:
        w, ds = rem - 0.5, whole + 0.5
    else:
        w, ds = rem + 0.5, whole - 0.5
    tu = ds / 36525.0
    gmst = wrap((24110.54841 + 8640184.812866 * tu + 0.093104 * tu ** 2 - 0.0000062 * tu ** 3) / 3600.0
                + w * 24.06570982213994, 24.0)
    lst = (gmst * 15.0 + lon) % 360.0 / 15.0

    la, de = math.radians(lat), math.radians(dec)
    c = (-0.014819213056112283 - math.sin(la) * math.sin(de)) / (math.cos(la) * math.cos(de))
    if c > 1.0:
        return -1, 0.0, 0.0
    if c < -1.0:
        return -2, 0.0, 0.0
    h = math.acos(c) * 12.0 / math.pi
    solar = 0.9972695664235307
    rise = wrap((ra_h - h - lst) * solar, 24.0)
    sunset = wrap((ra_h + h - lst) * solar, 24.0)
    return 0, rise, sunset


def main():
    print("place,latitude,longitude,year,month,day,result,rise,set")
    for name, lat, lon in PLACES:
        for y, m, d in DATES:
            result, rise, sunset = rise_set(lat, lon, y, m, d)
            print(f"{name},{lat},{lon},{y},{m},{d},{result},{rise:.9f},{sunset:.9f}")


if __name__ == "__main__":
    main()
