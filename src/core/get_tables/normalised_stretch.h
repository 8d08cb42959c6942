// A nested select is a stretch of a statement already normalised: most
// often normalising it again gives it back as it is, and its keywords are
// those the statement's normalisation found in it.
#ifndef SQLTABLES_CORE_GET_TABLES_NORMALISED_STRETCH_H
#define SQLTABLES_CORE_GET_TABLES_NORMALISED_STRETCH_H

#include <cstddef>
#include <string_view>

#include "get_tables/statement_normaliser.h"

namespace sqltables {

// True when no rule of the normalisation can change `text`, a stretch of a
// normalised statement with the blanks inside its quotes marked (as a FROM
// remainder copies it, remainder_marker.h): it begins with one blank, and
// it holds no CR LF, no two blanks side by side, no blank before a comma,
// no "(" without a blank before it and a blank or comma behind it, and no
// " as " that could go. False whenever a rule might apply.
bool IsStableUnderNormalising(std::string_view text);

// True when `text` holds a byte where a rule may apply: a CR LF, two blanks
// side by side, a blank before a comma, a "(" without a blank before it and
// a blank or comma behind it (read as if a blank stood before the text), or
// an " as " before a blank or "(". The forms (pass_forms.h): the last three
// only for processors that CanRun(kAvx2), kAvx512Bw or kAvx512 (x86-64).
bool HasUnstableBytesPortable(std::string_view text);
bool HasUnstableBytesAvx2(std::string_view text);
bool HasUnstableBytesAvx512Bw(std::string_view text);
bool HasUnstableBytesAvx512(std::string_view text);

// Fills `out` as NormaliseStatement(text, out) would, when `text` is stable
// and is the stretch [offset, offset + text.size()) of the normalised
// statement `whole`, but for its marked quoted blanks: the text is `text`
// itself, or a copy with the framing blank after it, and the keywords are
// those of `whole` inside the stretch. False, leaving `out` to be filled
// anew, when the stretch is not stable or the framing blank would end a
// keyword.
bool NormaliseStableStretch(std::string_view text,
                            const NormalisedStatement& whole,
                            std::size_t offset, NormalisedStatement& out);

}  // namespace sqltables

#endif  // SQLTABLES_CORE_GET_TABLES_NORMALISED_STRETCH_H
