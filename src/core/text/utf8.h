// UTF-8 for the interfaces that hand out text. The extraction counts its
// limits (an alias of 255 bytes, a FROM list of 30,000) in bytes, so a
// limit may fall inside a character; a text interface drops what is left
// of such a character, as if the limit fell before it. The byte interfaces
// keep the extraction's bytes.
#ifndef SQLTABLES_CORE_TEXT_UTF8_H
#define SQLTABLES_CORE_TEXT_UTF8_H

#include <string>

namespace sqltables {

// Removes from `text` every UTF-8 sequence cut short: a lead byte followed
// by fewer continuation bytes than it announces. Every other byte, valid
// or not, stays; valid UTF-8 comes out as it went in.
void DropCutCharacters(std::string& text);

}  // namespace sqltables

#endif  // SQLTABLES_CORE_TEXT_UTF8_H
