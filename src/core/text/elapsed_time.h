// Elapsed wall-clock time in the pattern "nn:ss.zzz".
#ifndef SQLTABLES_CORE_TEXT_ELAPSED_TIME_H
#define SQLTABLES_CORE_TEXT_ELAPSED_TIME_H

#include <cstdint>
#include <string>
#include <string_view>

namespace sqltables {

inline constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

// Milliseconds between two clock readings that count days, with the time of
// day as the fraction: rounded to the nearest millisecond, without sign,
// whole days dropped.
std::int64_t ElapsedMilliseconds(double start_days, double end_days);

// Minutes within the hour, `time_separator` (":" when empty), seconds, a full
// stop and milliseconds: "01:01.250" for 61250. Hours and days are dropped;
// a negative value counts by its magnitude.
std::string FormatElapsed(std::int64_t milliseconds,
                          std::string_view time_separator = ":");

}  // namespace sqltables

#endif  // SQLTABLES_CORE_TEXT_ELAPSED_TIME_H
