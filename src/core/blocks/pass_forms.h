// The forms of the passes over a statement, and which one runs.
#ifndef SQLTABLES_CORE_BLOCKS_PASS_FORMS_H
#define SQLTABLES_CORE_BLOCKS_PASS_FORMS_H

#include <array>
#include <string_view>

namespace sqltables {

// Each pass has a portable form; the hot ones also have forms that work on
// blocks of bytes with the vector instructions of x86-64 processors. Every
// form gives the same bytes. In order: a processor that runs a form runs
// the ones before it.
enum class PassForm {
  kPortable,
  kAvx2,      // AVX2 with BMI1/BMI2 and POPCNT, 32 bytes per instruction
  kAvx512Bw,  // AVX-512 F/BW (and the above), 64 bytes
  kAvx512,    // AVX-512 F/BW with VBMI2, which packs bytes at once
};

inline constexpr std::array<PassForm, 4> kPassForms = {
    PassForm::kPortable, PassForm::kAvx2, PassForm::kAvx512Bw,
    PassForm::kAvx512};

// "portable", "avx2", "avx512bw" or "avx512".
std::string_view PassFormName(PassForm form);

// The form named so by PassFormName; false for an unknown name.
bool PassFormNamed(std::string_view name, PassForm& form);

// The instructions `form` needs that this processor lacks, separated by
// blanks ("avx512vbmi2 avx512bw"); empty when it can run the form.
std::string_view MissingInstructions(PassForm form);

inline bool CanRun(PassForm form) { return MissingInstructions(form).empty(); }

// The fastest form this processor runs: what every process starts with.
PassForm BestPassForm();

// The form the passes take now.
PassForm ActivePassForm();

// Makes the passes take `form`, for the whole process; false, and no
// change, when the processor cannot run it. Tests, the fuzzer and the
// benchmarks use it to run each form.
bool UsePassForm(PassForm form);

}  // namespace sqltables

#endif  // SQLTABLES_CORE_BLOCKS_PASS_FORMS_H
