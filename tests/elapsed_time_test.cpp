#include "text/elapsed_time.h"

#include <gtest/gtest.h>

namespace sqltables {
namespace {

constexpr double kDay = 1.0;
constexpr double kMs = kDay / 86'400'000;

TEST(ElapsedTime, FormatsMinutesSecondsAndMilliseconds) {
  struct Case {
    double start, end;
    std::string_view separator, expected;
  };
  const double t0 = 46'000.25;  // a day count with a time of day
  const Case cases[] = {
      {t0, t0 + 0.4 * kMs, ":", "00:00.000"},
      {t0, t0 + 1500 * kMs, ":", "00:01.500"},
      {t0, t0 + 61250 * kMs, ":", "01:01.250"},
      {t0, t0 + (3 * 3'600'000 + 5000) * kMs, ":", "00:05.000"},
      {t0, t0 + 1500 * kMs, ".", "00.01.500"},
      {t0, t0 + 1500 * kMs, "", "00:01.500"},
      {t0 + 1500 * kMs, t0, ":", "00:01.500"},  // no sign
      {t0, t0 + 2 * kDay + 1500 * kMs, ":", "00:01.500"},  // days dropped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatElapsed(ElapsedMilliseconds(c.start, c.end), c.separator),
              c.expected);
  }
}

TEST(ElapsedTime, FormatTakesAnyMillisecondCount) {
  EXPECT_EQ(FormatElapsed(-61250), "01:01.250");
  EXPECT_EQ(FormatElapsed(INT64_MIN).size(), 9u);
  EXPECT_EQ(FormatElapsed(kMillisecondsPerDay + 59'999), "00:59.999");
}

}  // namespace
}  // namespace sqltables
