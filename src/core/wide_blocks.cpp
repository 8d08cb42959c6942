/*
 * Keeps one process-wide atomic flag, first set from the processor's features, that tells whether
 * the passes over 64-byte blocks may run.
 */
#include <atomic>

#include "wide_support.h"

namespace sqltables {

namespace {

bool ProcessorHasWideBlocks() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi2") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
#else
  return false;
#endif
}

std::atomic<bool>& WideBlocksInUse() {
  static std::atomic<bool> in_use{ProcessorHasWideBlocks()};
  return in_use;
}

}  // namespace

bool HasWideBlocks() {
  return WideBlocksInUse().load(std::memory_order_relaxed);
}

void UseWideBlocks(bool use) {
  // Asking for the forms on a processor that lacks them leaves the flag false.
  WideBlocksInUse().store(use && ProcessorHasWideBlocks(),
                          std::memory_order_relaxed);
}

}  // namespace sqltables
