// Time values, date-time values and day numbers; the injectable clock.
#pragma once

#include "c4d_types.h"

namespace scenelib {

class TimeValue {
 public:
  TimeValue() = default;
  static TimeValue FromSeconds(Float64 seconds);
  static TimeValue FromFraction(Float64 numerator, Float64 denominator);
  // The two fields as they stand (as a reader takes them from a file); not reduced.
  static TimeValue FromFields(Float64 numerator, Float64 denominator) {
    TimeValue t;
    t.numerator_ = numerator;
    t.denominator_ = denominator;
    return t;
  }
  void Reduce();
  Float64 GetSeconds() const { return denominator_ == 0.0 ? 0.0 : numerator_ / denominator_; }
  Float64 GetNumerator() const { return numerator_; }
  Float64 GetDenominator() const { return denominator_; }
  bool operator==(const TimeValue& o) const { return numerator_ == o.numerator_ && denominator_ == o.denominator_; }
  bool operator!=(const TimeValue& o) const { return !(*this == o); }

 private:
  Float64 numerator_ = 0.0;
  Float64 denominator_ = 1.0;
};

constexpr Int32 kCustomTypeDateTime = 1009398;

struct DateTimeData {
  Int32 year = 2000;
  Int32 month = 1;
  Int32 day = 1;
  Int32 hour = 0;
  Int32 minute = 0;
  Int32 second = 0;

  Float64 ToJulianDay() const;
  // Inverse of ToJulianDay for day numbers of the Gregorian calendar (from 1582-10-15 on) and of
  // the Julian calendar before; seconds rounded to the nearest whole second. A day number that is
  // not finite or whose year would not fit an Int32 leaves the fields unchanged.
  void FromJulianDay(Float64 dayNumber);
  void SetCurrentUtc();
  // These fields taken as UTC, converted to local time (the process's time zone); false when
  // the conversion fails (the output then stays unchanged).
  Bool UtcToLocal(DateTimeData* local) const;
  bool operator==(const DateTimeData& o) const {
    return year == o.year && month == o.month && day == o.day && hour == o.hour && minute == o.minute &&
           second == o.second;
  }
};

class Utf16String;
// strftime with the six fields (C locale texts); an empty text when the format gives nothing.
void FormatDateTime(Utf16String* out, const char* format, const DateTimeData& dateTime);

// The clock is injectable, so that written files are reproducible. A clock source answers the
// current time in UTC as seconds since 1970-01-01 00:00:00; with a source set, SetCurrentUtc
// takes its fields from that value. Null restores the system clock.
using ClockSource = Int64 (*)(void* context);
void SetClockSource(ClockSource source, void* context);

}  // namespace scenelib
