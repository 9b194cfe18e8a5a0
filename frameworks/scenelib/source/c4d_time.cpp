/*
 * Converts between seconds, reduced rational time values, calendar fields and day numbers, and
 * reads and formats the clock. FromSeconds and FromFraction round their input to whole numbers and
 * call Reduce, which divides both parts by their greatest common divisor. ToJulianDay and
 * FromJulianDay map the six date-time fields to a day number whose fraction counts from midnight,
 * and back again. SetCurrentUtc reads the clock set through SetClockSource, or the system clock
 * when none is set. UtcToLocal and FormatDateTime pass the fields through the C time functions.
 */
#include "c4d_time.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "c4d_string.h"

namespace scenelib {

TimeValue TimeValue::FromSeconds(Float64 seconds) {
  // NaN becomes zero, and the range is clamped to plus or minus 1e15 seconds, which also catches
  // infinite input.
  if (std::isnan(seconds)) seconds = 0.0;
  if (seconds < -1e15) seconds = -1e15;
  if (seconds > 1e15) seconds = 1e15;
  TimeValue t;
  // The value is rounded to whole milliseconds: 0.25 s gives 250/1000, which Reduce turns into
  // 1/4.
  t.numerator_ = std::floor(seconds * 1000.0 + 0.5);
  t.denominator_ = 1000.0;
  t.Reduce();
  return t;
}

TimeValue TimeValue::FromFraction(Float64 n, Float64 d) {
  if (std::isnan(n) || std::isinf(n)) n = 0.0;
  if (std::isnan(d) || std::isinf(d)) d = 1.0;
  TimeValue t;
  // Both parts are rounded by magnitude and the sign is put back on the numerator alone, so (-3,
  // 2) and (3, -2) both give -3/2. A denominator that rounds to 0 becomes 1.
  t.numerator_ = std::floor(std::fabs(n) + 0.5);
  t.denominator_ = std::floor(std::fabs(d) + 0.5);
  if (t.denominator_ < 1.0) t.denominator_ = 1.0;
  if ((n >= 0.0) != (d >= 0.0)) t.numerator_ = -t.numerator_;
  t.Reduce();
  return t;
}

void TimeValue::Reduce() {
  Float64 a = std::fabs(numerator_);
  Float64 b = std::fabs(denominator_);
  // Any part under 0.001 makes the value 0/1, including 0 and NaN, since every comparison with NaN
  // is false.
  if (!(a >= 0.001) || !(b >= 0.001)) {  // also NaN
    numerator_ = 0.0;
    denominator_ = 1.0;
    return;
  }
  // In the small case Euclid's algorithm runs on the truncated integer magnitudes. For 250/1000
  // the remainders go 250, then 0, so G is 250 and the value becomes 1/4. Dividing the signed
  // fields keeps the sign.
  if (a < 2147483520.0 && b < 2147483520.0) {
    Int32 A = static_cast<Int32>(a);
    Int32 B = static_cast<Int32>(b);
    if (B == 0) {
      numerator_ = 0.0;
      denominator_ = 1.0;
      return;
    }
    Int32 G;
    if (A == 0) {
      G = B;
    } else {
      Int32 x = A;
      Int32 y = B;
      for (;;) {
        const Int32 r = x % y;
        x = y;
        y = r;
        if (r == 0) break;
      }
      G = x;
    }
    numerator_ /= G;
    denominator_ /= G;
    return;
  }
  // In the large case, parts whose larger magnitude exceeds 1e18 are scaled down to it, and a
  // denominator then under 1 becomes plus or minus 1. Euclid then runs on doubles with fmod,
  // stopping once a remainder is under 0.5 or after 4096 steps.
  const Float64 k = 1e18 / (a > b ? a : b);
  if (k < 1.0) {
    numerator_ *= k;
    denominator_ *= k;
    a *= k;
    b *= k;
  }
  if (b < 1.0) {
    denominator_ = denominator_ < 0.0 ? -1.0 : 1.0;
    b = 1.0;
  }
  Float64 x = a;
  Float64 y = b;
  for (int guard = 0; guard < 4096; ++guard) {
    const Float64 r = std::fmod(x, y);
    if (r < 0.5) break;
    x = y;
    y = r;
  }
  numerator_ /= y;
  denominator_ /= y;
}

Float64 DateTimeData::ToJulianDay() const {
  const Int64 y = year;
  const Int64 m = month;
  const Int64 d = day;
  Int64 jm;
  Int64 jy;
  if (m > 2) {
    jm = m + 1;
    jy = y;
  } else {
    jm = m + 13;
    jy = y - 1;
  }
  // There is no year 0, so year -1 is counted as year 0 here.
  if (y < 0) jy += 1;
  Int64 j = static_cast<Int64>(std::floor(365.25 * static_cast<Float64>(jy)) +
                               std::floor(30.6001 * static_cast<Float64>(jm)) + static_cast<Float64>(d) + 1720995.0);
  // y * 372 + m * 31 + d orders dates the same way as comparing year, then month, then day. 588829
  // is 1582 * 372 + 10 * 31 + 15, so the Gregorian correction applies from 1582-10-15 on.
  if (y * 372 + m * 31 + d >= 588829) {
    const Int64 ja = static_cast<Int64>(static_cast<Float64>(jy) * 0.01);
    j = j + 2 - ja + static_cast<Int64>(static_cast<Float64>(ja) * 0.25);
  }
  // The time of day is added as a fraction of a day: 12:00:00 adds 0.5.
  return static_cast<Float64>(j) +
         ((static_cast<Float64>(second) / 60.0 + static_cast<Float64>(minute)) / 60.0 + static_cast<Float64>(hour)) /
             24.0;
}

void DateTimeData::FromJulianDay(Float64 dayNumber) {
  // Beyond this the year would not fit its Int32: the fields stay as they are.
  if (!std::isfinite(dayNumber) || std::fabs(dayNumber) > 7.8e11) return;
  // Whole seconds, rounded; the day starts at midnight (the fraction of ToJulianDay).
  Float64 whole = std::floor(dayNumber);
  // A fraction that rounds up to a whole day carries into the next day.
  Int64 secs = static_cast<Int64>(std::floor((dayNumber - whole) * 86400.0 + 0.5));
  if (secs >= 86400) {
    whole += 1.0;
    secs -= 86400;
  }
  // Standard inverse (Fliegel / Meeus style) of the civil-calendar day number.
  const Int64 jd = static_cast<Int64>(whole);
  Int64 a = jd;
  // 2299161 is the day number that ToJulianDay gives for 1582-10-15, where its Gregorian
  // correction starts.
  if (jd >= 2299161) {
    const Int64 alpha = static_cast<Int64>(std::floor((static_cast<Float64>(jd) - 1867216.25) / 36524.25));
    a = jd + 1 + alpha - alpha / 4;
  }
  const Int64 b = a + 1524;
  const Int64 c = static_cast<Int64>(std::floor((static_cast<Float64>(b) - 122.1) / 365.25));
  const Int64 dd = static_cast<Int64>(std::floor(365.25 * static_cast<Float64>(c)));
  const Int64 e = static_cast<Int64>(std::floor(static_cast<Float64>(b - dd) / 30.6001));
  day = static_cast<Int32>(b - dd - static_cast<Int64>(std::floor(30.6001 * static_cast<Float64>(e))));
  month = static_cast<Int32>(e < 14 ? e - 1 : e - 13);
  Int64 y = month > 2 ? c - 4716 : c - 4715;
  if (y <= 0) y -= 1;  // no year 0, as ToJulianDay counts negative years
  year = static_cast<Int32>(y);
  hour = static_cast<Int32>(secs / 3600);
  minute = static_cast<Int32>((secs / 60) % 60);
  second = static_cast<Int32>(secs % 60);
}

namespace {
// These hold the clock set by SetClockSource and the context passed back to it; a null clock means
// the system clock.
ClockSource g_clock = nullptr;
void* g_clockContext = nullptr;

void FieldsFromTm(DateTimeData& d, const std::tm& t) {
  d.year = t.tm_year + 1900;
  d.month = t.tm_mon + 1;
  d.day = t.tm_mday;
  d.hour = t.tm_hour;
  d.minute = t.tm_min;
  // A leap second (tm_sec 60) is stored as 59, so the field stays within 0 to 59.
  d.second = t.tm_sec > 59 ? 59 : t.tm_sec;
}
}  // namespace

void SetClockSource(ClockSource source, void* context) {
  g_clock = source;
  g_clockContext = context;
}

void DateTimeData::SetCurrentUtc() {
  // The calendar time is converted to UTC directly. Going through the local fields would lose
  // whether daylight time is in effect: the repeated hour when it ends, and every zone whose
  // daylight time is not a whole hour ahead, would come out wrong.
  const std::time_t t = g_clock != nullptr ? static_cast<std::time_t>(g_clock(g_clockContext)) : std::time(nullptr);
  std::tm utc{};
  // If gmtime_r fails, the fields keep their previous values.
  if (::gmtime_r(&t, &utc) != nullptr) FieldsFromTm(*this, utc);
}

}  // namespace scenelib

namespace scenelib {

Bool DateTimeData::UtcToLocal(DateTimeData* local) const {
  if (local == nullptr) return false;
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  const std::time_t t = ::timegm(&fields);
  // timegm returns -1 both on failure and for 1969-12-31 23:59:59, one second before 1970, so that
  // exact time is let through.
  if (t == static_cast<std::time_t>(-1) && !(year == 1969 && month == 12 && day == 31 && hour == 23 && minute == 59 && second == 59)) {
    return false;
  }
  std::tm out{};
  if (::localtime_r(&t, &out) == nullptr) return false;
  FieldsFromTm(*local, out);
  return true;
}

void FormatDateTime(Utf16String* out, const char* format, const DateTimeData& d) {
  if (out == nullptr) return;
  std::tm fields{};
  fields.tm_year = d.year - 1900;
  fields.tm_mon = d.month - 1;
  fields.tm_mday = d.day;
  fields.tm_hour = d.hour;
  fields.tm_min = d.minute;
  fields.tm_sec = d.second;
  char text[256];
  // strftime returns 0 when the result does not fit the 256 bytes or is empty; the text is then
  // set with length 0.
  const size_t n = (format == nullptr) ? 0 : std::strftime(text, sizeof text, format, &fields);
  out->SetFromText(text, static_cast<Int32>(n), kEncodingCodeTable);
}

}  // namespace scenelib
