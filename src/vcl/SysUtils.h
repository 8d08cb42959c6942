// Clock and time formatting of the platform layer.
#ifndef SQLTABLES_VCL_SYSUTILS_H
#define SQLTABLES_VCL_SYSUTILS_H

#include <string>

class QLocale;

namespace vcl {

// A local date and time: days since 1899-12-30, the time of day as fraction.
using TDateTime = double;

// The current local date and time, to the millisecond.
TDateTime Now();

// The separator between hours and minutes in `locale`'s short time format;
// ":" when the format has none.
std::string TimeSeparator(const QLocale& locale);

// The time between two readings in the pattern "nn:ss.zzz", with the system
// locale's time separator.
std::string FormatElapsed(TDateTime start, TDateTime end);

}  // namespace vcl

#endif  // SQLTABLES_VCL_SYSUTILS_H
