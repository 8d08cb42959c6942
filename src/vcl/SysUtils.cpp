#include "SysUtils.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include "text/elapsed_time.h"

namespace vcl {

TDateTime Now() {
  const QDateTime now = QDateTime::currentDateTime();
  static const QDate kEpoch(1899, 12, 30);
  return static_cast<double>(kEpoch.daysTo(now.date())) +
         now.time().msecsSinceStartOfDay() /
             static_cast<double>(sqltables::kMillisecondsPerDay);
}

std::string TimeSeparator(const QLocale& locale) {
  // The separator is what stands between the hour field and the next field
  // of the short format, such as ":" in "HH:mm" or "." in "H.mm".
  const QString format = locale.timeFormat(QLocale::ShortFormat);
  const qsizetype hour = format.indexOf(QLatin1Char('h'), 0, Qt::CaseInsensitive);
  if (hour < 0) return ":";
  qsizetype begin = hour;
  while (begin < format.size() && format[begin].toLower() == QLatin1Char('h')) {
    ++begin;
  }
  qsizetype end = begin;
  while (end < format.size() && !format[end].isLetter()) ++end;
  const QString separator = format.mid(begin, end - begin).trimmed();
  return separator.isEmpty() ? ":" : separator.toStdString();
}

std::string FormatElapsed(TDateTime start, TDateTime end) {
  return sqltables::FormatElapsed(sqltables::ElapsedMilliseconds(start, end),
                                  TimeSeparator(QLocale::system()));
}

}  // namespace vcl
