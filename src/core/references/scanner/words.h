// Comparisons of words that several parts of the scanner make.
#ifndef SQLTABLES_CORE_REFERENCES_SCANNER_WORDS_H
#define SQLTABLES_CORE_REFERENCES_SCANNER_WORDS_H

#include <string_view>

#include "references/keywords.h"
#include "text/ascii.h"

namespace sqltables::refs {

inline bool IsQuoted(std::string_view part) {
  return part.size() >= 2 &&
         (part[0] == '"' || part[0] == '`' || part[0] == '[');
}

// An identifier compared with another: quoted against quoted exactly,
// otherwise without regard to ASCII case.
inline bool SameIdent(std::string_view a, std::string_view b) {
  const bool qa = IsQuoted(a), qb = IsQuoted(b);
  if (qa) a = a.substr(1, a.size() - 2);
  if (qb) b = b.substr(1, b.size() - 2);
  return qa && qb ? a == b : EqualsIgnoringAsciiCase(a, b);
}

// A dotted name compared with another part by part, each as SameIdent
// compares it: "j"."I" is j.I where case does not count. Blanks around the
// dots are passed over; a quoted part may hold a dot.
inline bool SameName(std::string_view a, std::string_view b) {
  const auto next_part = [](std::string_view& name) {
    std::size_t i = 0;
    while (i < name.size() && (name[i] == ' ' || name[i] == '\t')) ++i;
    const std::size_t begin = i;
    char close = 0;
    for (; i < name.size(); ++i) {
      const char c = name[i];
      if (close != 0) {
        if (c == close) close = 0;
      } else if (c == '"' || c == '`') {
        close = c;
      } else if (c == '[') {
        close = ']';
      } else if (c == '.') {
        break;
      }
    }
    std::size_t end = i;
    while (end > begin && (name[end - 1] == ' ' || name[end - 1] == '\t')) --end;
    const std::string_view part = name.substr(begin, end - begin);
    name = i < name.size() ? name.substr(i + 1) : std::string_view();
    return part;
  };
  for (;;) {
    const bool more_a = !a.empty(), more_b = !b.empty();
    if (more_a != more_b) return false;
    if (!more_a) return true;
    if (!SameIdent(next_part(a), next_part(b))) return false;
  }
}

inline bool IsSetOperator(Kw k) {
  return k == Kw::UNION || k == Kw::INTERSECT || k == Kw::EXCEPT ||
         k == Kw::MINUS;
}

}  // namespace sqltables::refs

#endif  // SQLTABLES_CORE_REFERENCES_SCANNER_WORDS_H
