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

inline bool IsSetOperator(Kw k) {
  return k == Kw::UNION || k == Kw::INTERSECT || k == Kw::EXCEPT ||
         k == Kw::MINUS;
}

}  // namespace sqltables::refs

#endif  // SQLTABLES_CORE_REFERENCES_SCANNER_WORDS_H
