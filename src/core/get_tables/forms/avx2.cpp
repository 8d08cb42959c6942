// The extraction's passes by blocks for processors with AVX2: 32 bytes an
// instruction, a block in two registers.
// Only called where CanRun(PassForm::kAvx2).
#if defined(__x86_64__)

#include "blocks/avx2.h"

#define SQLTABLES_FORM avx2
#define SQLTABLES_FORM_NAME(name) name##Avx2
#define SQLTABLES_BLOCKS SQLTABLES_AVX2
#include "get_tables/generic/form.inc"

#endif  // defined(__x86_64__)
