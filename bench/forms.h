// Benchmarks run in every form of the passes (pass_forms.h), side by side.
#ifndef SQLTABLES_BENCH_FORMS_H
#define SQLTABLES_BENCH_FORMS_H

#include <benchmark/benchmark.h>

#include <string>

#include "blocks/pass_forms.h"

namespace sqltables::bench {

// Registers `body` once for each form, under "name/form"; a form the
// processor cannot run is reported with the instructions it lacks.
inline void RegisterInEveryForm(const char* name, void (*body)(benchmark::State&),
                                benchmark::TimeUnit unit) {
  for (const PassForm form : kPassForms) {
    const std::string full = std::string(name) + "/" + std::string(PassFormName(form));
    benchmark::RegisterBenchmark(full.c_str(),
                                 [form, body](benchmark::State& state) {
                                   if (!UsePassForm(form)) {
                                     state.SkipWithError(("this processor lacks " +
                                                          std::string(MissingInstructions(form)))
                                                             .c_str());
                                     return;
                                   }
                                   body(state);
                                   UsePassForm(BestPassForm());
                                 })
        ->Unit(unit);
  }
}

}  // namespace sqltables::bench

#endif  // SQLTABLES_BENCH_FORMS_H
