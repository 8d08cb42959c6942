// The bounds that keep the scanner's time linear in the script and the
// bytes it reads a small multiple of it, whatever the script holds.
#ifndef SQLTABLES_CORE_REFERENCES_SCANNER_BOUNDS_H
#define SQLTABLES_CORE_REFERENCES_SCANNER_BOUNDS_H

#include <cstddef>

namespace sqltables::refs {

// How far back a name looks for the item or CTE it may refer to. Bounded so
// that a statement with a million items still takes linear time.
inline constexpr std::size_t kLookBack = 512;

// Routine bodies are read as scripts of their own down to this depth;
// deeper ones stay opaque, so that no byte is read more than a few times.
inline constexpr std::size_t kMaxBodyDepth = 4;

}  // namespace sqltables::refs

#endif  // SQLTABLES_CORE_REFERENCES_SCANNER_BOUNDS_H
