// Whether the passes over 64-byte blocks (wide_blocks.h) may run here.
#ifndef SQLTABLES_CORE_WIDE_SUPPORT_H
#define SQLTABLES_CORE_WIDE_SUPPORT_H

namespace sqltables {

// True when this processor has AVX-512 with its byte and VBMI2 instructions
// (and BMI2 and POPCNT).
bool HasWideBlocks();

}  // namespace sqltables

#endif  // SQLTABLES_CORE_WIDE_SUPPORT_H
