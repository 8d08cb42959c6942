/*
 * Asks the processor which vector instructions it has, caches for each form the names of those it
 * lacks, and holds the form in use for the whole process. An empty list is what CanRun takes as
 * runnable, so both the starting choice and later changes rest on that cache.
 */
#include "blocks/pass_forms.h"

#include <atomic>
#include <string>

namespace sqltables {

namespace {

// Which of the instructions `form` needs the processor lacks.
std::string FindMissing(PassForm form) {
  std::string missing;
  const auto need = [&missing](bool has, const char* name) {
    if (has) return;
    if (!missing.empty()) missing += ' ';
    missing += name;
  };
#if defined(__x86_64__)
  __builtin_cpu_init();
  switch (form) {
    // Each case adds its own needs and falls through to those of the form before it, so a
    // processor with AVX2 but no AVX-512 gets "avx512vbmi2 avx512f avx512bw" for kAvx512.
    case PassForm::kAvx512:
      need(__builtin_cpu_supports("avx512vbmi2"), "avx512vbmi2");
      [[fallthrough]];
    case PassForm::kAvx512Bw:
      need(__builtin_cpu_supports("avx512f"), "avx512f");
      need(__builtin_cpu_supports("avx512bw"), "avx512bw");
      [[fallthrough]];
    case PassForm::kAvx2:
      need(__builtin_cpu_supports("avx2"), "avx2");
      need(__builtin_cpu_supports("bmi"), "bmi");
      need(__builtin_cpu_supports("bmi2"), "bmi2");
      need(__builtin_cpu_supports("popcnt"), "popcnt");
      break;
    case PassForm::kPortable:
      break;
  }
#else
  if (form != PassForm::kPortable) need(false, "x86-64");
#endif
  return missing;
}

// Worked out once: the processor does not change.
const std::string& Missing(PassForm form) {
  // Indexed by the enum's value, so the entries must keep the order of PassForm.
  static const std::string missing[] = {
      FindMissing(PassForm::kPortable), FindMissing(PassForm::kAvx2),
      FindMissing(PassForm::kAvx512Bw), FindMissing(PassForm::kAvx512)};
  return missing[static_cast<int>(form)];
}

std::atomic<PassForm>& Active() {
  // BestPassForm runs at the first call only.
  static std::atomic<PassForm> active{BestPassForm()};
  return active;
}

}  // namespace

std::string_view PassFormName(PassForm form) {
  switch (form) {
    case PassForm::kAvx2:
      return "avx2";
    case PassForm::kAvx512Bw:
      return "avx512bw";
    case PassForm::kAvx512:
      return "avx512";
    case PassForm::kPortable:
      break;
  }
  return "portable";
}

bool PassFormNamed(std::string_view name, PassForm& form) {
  for (PassForm candidate : kPassForms) {
    // On an unknown name `form` keeps its value.
    if (PassFormName(candidate) == name) {
      form = candidate;
      return true;
    }
  }
  return false;
}

std::string_view MissingInstructions(PassForm form) { return Missing(form); }

PassForm BestPassForm() {
  // Walks from the last form back, so kPassForms must stay in ascending order.
  for (auto form = kPassForms.rbegin(); form != kPassForms.rend(); ++form) {
    if (CanRun(*form)) return *form;
  }
  return PassForm::kPortable;
}

PassForm ActivePassForm() { return Active().load(std::memory_order_relaxed); }

bool UsePassForm(PassForm form) {
  if (!CanRun(form)) return false;
  // Relaxed order is enough, as the value publishes no other data.
  Active().store(form, std::memory_order_relaxed);
  return true;
}

}  // namespace sqltables
