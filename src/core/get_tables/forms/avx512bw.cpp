// The extraction's passes by blocks for processors with AVX-512 F/BW but
// no VBMI2: a block in one register, packed by quarters; and the keyword
// searches by block of both AVX-512 forms.
// Only called where CanRun(PassForm::kAvx512Bw).
#if defined(__x86_64__)

#include "blocks/avx512.h"

#define SQLTABLES_FORM avx512bw
#define SQLTABLES_FORM_NAME(name) name##Avx512Bw
#define SQLTABLES_BLOCKS SQLTABLES_AVX512BW
#define SQLTABLES_FORM_KEYWORD_SEARCH 1
#include "get_tables/generic/form.inc"

#endif  // defined(__x86_64__)
