// Whether the passes over 64-byte blocks (wide_blocks.h) run here.
#ifndef SQLTABLES_CORE_WIDE_SUPPORT_H
#define SQLTABLES_CORE_WIDE_SUPPORT_H

namespace sqltables {

// True when the passes take their forms for 64-byte blocks: the processor
// has AVX-512 with its byte and VBMI2 instructions (and BMI2 and POPCNT),
// and they are not turned off.
bool HasWideBlocks();

// Turns those forms off (false) or on again where the processor has them,
// for the whole process; tests use it to check the portable forms too.
void UseWideBlocks(bool use);

}  // namespace sqltables

#endif  // SQLTABLES_CORE_WIDE_SUPPORT_H
