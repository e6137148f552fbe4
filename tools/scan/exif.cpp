/*
 * Puts a video's filming time onto saved JPEGs. parse_filmed_time reads ISO 8601 text into UTC
 * microseconds plus an offset in minutes. exif_texts turns that back into local-clock texts.
 * with_exif_time wraps those texts in a small little-endian TIFF block and inserts it as an APP1
 * segment after the JFIF APP0. The two calendar helpers convert between civil dates and days since
 * 1970 using integer arithmetic only, and floor their divisions so negative years work too.
 */
#include "tools/scan/exif.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace scan {
namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // Counting years from March puts February, and its leap day, last in the year. January and
    // February therefore belong to the year before.
    y -= m <= 2;
    // Floor-divides into 400-year eras, the span after which the Gregorian calendar repeats
    // (146097 days).
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year: March 1 gives (0 + 2) / 5 + 0 = 0, and January 1 (m = 1) gives
    // 1532 / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The subtraction moves day 0 to 1970-01-01.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Removes the leap days within the era before dividing by 365, so the last day of a leap year
    // still falls in that year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // Maps the March-based month back: mp 10 and 11 become January and February, which then count
    // toward the next year.
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

// Reads exactly `n` digits at `p`.
bool digits(const char*& p, int n, int& out) {
    // Advances `p` past each digit it reads. The text's terminating NUL fails isdigit, so reading
    // never runs past the end.
    out = 0;
    for (int i = 0; i < n; ++i, ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
        out = out * 10 + (*p - '0');
    }
    return true;
}

void put16(std::vector<std::uint8_t>& v, unsigned x) {
    v.push_back(static_cast<std::uint8_t>(x & 0xFF));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void put32(std::vector<std::uint8_t>& v, unsigned x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

}  // namespace

std::optional<FilmedTime> parse_filmed_time(const std::string& text) {
    const char* p = text.c_str();
    int year, month, day, hour, minute, second;
    // The date and time may be separated by 'T' or by a space.
    if (!digits(p, 4, year) || *p++ != '-' || !digits(p, 2, month) || *p++ != '-' || !digits(p, 2, day) ||
        (*p != 'T' && *p != ' ') || !digits(++p, 2, hour) || *p++ != ':' || !digits(p, 2, minute) || *p++ != ':' ||
        !digits(p, 2, second))
        return std::nullopt;
    // A second of 60 is accepted, for a leap second.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    std::int64_t micros = 0;
    if (*p == '.') {
        ++p;
        std::int64_t scale = 100000;
        // Each fraction digit has a tenfold smaller scale: ".5" adds 500000 µs. Digits past the
        // sixth have scale 0 and add nothing.
        for (; std::isdigit(static_cast<unsigned char>(*p)); ++p, scale /= 10) micros += (*p - '0') * scale;
    }
    int offset = 0;
    if (*p == 'Z') {
        ++p;
    } else if (*p == '+' || *p == '-') {
        // Accepts "+0200", "+02:00" or "+02". Minutes may be left out only at the end of the text.
        const int sign = *p++ == '-' ? -1 : 1;
        int oh, om = 0;
        if (!digits(p, 2, oh)) return std::nullopt;
        if (*p == ':') ++p;
        if (*p != '\0' && !digits(p, 2, om)) return std::nullopt;
        offset = sign * (oh * 60 + om);
    }
    if (*p != '\0') return std::nullopt;
    const std::int64_t local_s = days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) *
                                     86400 +
                                 hour * 3600 + minute * 60 + second;
    // Local time minus the offset gives UTC: 23:03:11+0200 becomes 21:03:11 UTC.
    return FilmedTime{(local_s - offset * 60) * 1000000 + micros, offset};
}

ExifTexts exif_texts(const FilmedTime& t) {
    std::int64_t local_us = t.utc_us + static_cast<std::int64_t>(t.offset_minutes) * 60000000;
    std::int64_t days = local_us / 86400000000LL, rest = local_us % 86400000000LL;
    // Floors the division so a moment before 1970 falls on the previous day with a positive
    // remainder.
    if (rest < 0) rest += 86400000000LL, --days;
    std::int64_t y;
    unsigned m, d;
    civil_from_days(days, y, m, d);
    const std::int64_t s = rest / 1000000;
    char date_time[32], offset[16], subsec[8];
    std::snprintf(date_time, sizeof date_time, "%04lld:%02u:%02u %02lld:%02lld:%02lld", static_cast<long long>(y), m, d,
                  static_cast<long long>(s / 3600), static_cast<long long>(s / 60 % 60),
                  static_cast<long long>(s % 60));
    const int o = std::abs(t.offset_minutes);
    // An offset of -90 minutes is written as "-01:30".
    std::snprintf(offset, sizeof offset, "%c%02d:%02d", t.offset_minutes < 0 ? '-' : '+', o / 60, o % 60);
    // Milliseconds of the second, always three digits: 480 ms gives "480".
    std::snprintf(subsec, sizeof subsec, "%03lld", static_cast<long long>(rest / 1000 % 1000));
    return {date_time, offset, subsec};
}

std::vector<std::uint8_t> with_exif_time(const std::vector<std::uint8_t>& jpeg, const FilmedTime& t) {
    // Only a file that begins with SOI followed at once by APP0 is changed.
    if (jpeg.size() < 6 || jpeg[0] != 0xFF || jpeg[1] != 0xD8 || jpeg[2] != 0xFF || jpeg[3] != 0xE0) return jpeg;
    // The big-endian segment length counts its own two bytes, so APP0 ends 4 + length bytes into
    // the file.
    const std::size_t app0_end = 4 + (static_cast<std::size_t>(jpeg[4]) << 8 | jpeg[5]);
    if (app0_end > jpeg.size()) return jpeg;

    const ExifTexts texts = exif_texts(t);
    // A little-endian TIFF structure: IFD0 holds only the pointer to the EXIF
    // IFD, which holds the three times; their texts follow it.
    std::vector<std::uint8_t> tiff = {'I', 'I', 42, 0};
    // IFD0 starts at offset 8, right after the 8-byte header.
    put32(tiff, 8);
    put16(tiff, 1);  // IFD0: one entry
    put16(tiff, 0x8769);
    put16(tiff, 4);  // LONG
    put32(tiff, 1);
    // 8 header + 2 count + 12 for the entry + 4 next pointer = 26.
    put32(tiff, 26);  // the EXIF IFD, right after IFD0
    put32(tiff, 0);   // no next IFD
    struct Entry {
        unsigned tag;
        const std::string& text;
    };
    const Entry entries[] = {{0x9003, texts.date_time}, {0x9011, texts.offset}, {0x9291, texts.subsec}};
    // A 2-byte count, three 12-byte entries and a 4-byte next pointer: 42 bytes.
    const unsigned exif_ifd_size = 2 + 3 * 12 + 4;
    unsigned data_at = 26 + exif_ifd_size;
    std::vector<std::uint8_t> data;
    put16(tiff, 3);
    for (const Entry& e : entries) {
        const unsigned count = static_cast<unsigned>(e.text.size()) + 1;  // with its zero byte
        put16(tiff, e.tag);
        put16(tiff, 2);  // ASCII
        put32(tiff, count);
        // Values of four bytes or fewer sit in the entry itself, padded with zeros. "480" plus its
        // NUL fits, while the 20-byte date goes to offset 68 and the offset text to 88.
        if (count <= 4) {
            std::vector<std::uint8_t> inline_value(e.text.begin(), e.text.end());
            inline_value.resize(4, 0);
            tiff.insert(tiff.end(), inline_value.begin(), inline_value.end());
        } else {
            put32(tiff, data_at);
            data.insert(data.end(), e.text.begin(), e.text.end());
            data.push_back(0);
            if (data.size() % 2 != 0) data.push_back(0);  // values start on word boundaries
            data_at = 26 + exif_ifd_size + static_cast<unsigned>(data.size());
        }
    }
    put32(tiff, 0);
    tiff.insert(tiff.end(), data.begin(), data.end());

    std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(app0_end));
    // Counts the length field itself, the six bytes "Exif\0\0", and the TIFF block.
    const std::size_t length = 2 + 6 + tiff.size();
    out.insert(out.end(), {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF),
                           'E', 'x', 'i', 'f', 0, 0});
    out.insert(out.end(), tiff.begin(), tiff.end());
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(app0_end), jpeg.end());
    return out;
}

}  // namespace scan
