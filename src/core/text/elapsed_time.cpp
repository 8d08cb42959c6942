#include "text/elapsed_time.h"

#include <cmath>
#include <cstdio>

namespace sqltables {

std::int64_t ElapsedMilliseconds(double start_days, double end_days) {
  const double ms = std::round(std::fabs(end_days - start_days) *
                               static_cast<double>(kMillisecondsPerDay));
  // fmod keeps the value exact and in range however far apart the readings.
  return static_cast<std::int64_t>(
      std::fmod(ms, static_cast<double>(kMillisecondsPerDay)));
}

std::string FormatElapsed(std::int64_t milliseconds,
                          std::string_view time_separator) {
  // The magnitude, taken after the modulo so that INT64_MIN cannot overflow.
  std::int64_t ms = milliseconds % kMillisecondsPerDay;
  if (ms < 0) ms = -ms;
  const int minutes = static_cast<int>(ms / 60'000 % 60);
  const int seconds = static_cast<int>(ms % 60'000 / 1000);
  const int millis = static_cast<int>(ms % 1000);
  char mm[3];
  char rest[8];
  std::snprintf(mm, sizeof mm, "%02d", minutes);
  std::snprintf(rest, sizeof rest, "%02d.%03d", seconds, millis);
  return std::string(mm) +
         std::string(time_separator.empty() ? ":" : time_separator) + rest;
}

}  // namespace sqltables
