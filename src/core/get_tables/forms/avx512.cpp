// The extraction's passes by blocks for processors with AVX-512 with its
// byte and VBMI2 instructions: a block in one register, packed in one
// instruction.
// Only called where CanRun(PassForm::kAvx512).
#if defined(__x86_64__)

#include "blocks/avx512.h"

#define SQLTABLES_FORM avx512
#define SQLTABLES_FORM_NAME(name) name##Avx512
#define SQLTABLES_BLOCKS SQLTABLES_AVX512
#include "get_tables/generic/form.inc"

#endif  // defined(__x86_64__)
