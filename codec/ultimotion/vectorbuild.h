// The coders' straight loops are built twice: with the processor's 32-byte
// vector instructions (AVX2) and for every x86-64 processor. The build that
// runs is picked at each call from what the processor has, so a processor
// without AVX2 runs the plain build; a test asks for the plain build to run it
// on any processor.
//
// A loop body is written once as an always-inline function and compiled into
// both builds by two thin functions, the one marked ULTIMOTION_AVX2_BUILD:
//
//   ULTIMOTION_AVX2_BUILD void fooAvx2(...) { fooLoops(...); }
//   void fooPlain(...) { fooLoops(...); }
//   void foo(...) { useAvx2() ? fooAvx2(...) : fooPlain(...); }
#pragma once

namespace ultimotion {

enum class VectorBuild { kBest, kPlain };

// The build asked for; each coder module holds its own.
inline VectorBuild gVectorBuild = VectorBuild::kBest;
inline void SetVectorBuild(VectorBuild b) { gVectorBuild = b; }

#if defined(__x86_64__) || defined(__i386__)
#define ULTIMOTION_AVX2_BUILD __attribute__((target("avx2")))
inline bool processorHasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
#else
#define ULTIMOTION_AVX2_BUILD
inline bool processorHasAvx2() { return false; }
#endif

// True when the AVX2 build is to run.
inline bool useAvx2() { return gVectorBuild == VectorBuild::kBest && processorHasAvx2(); }

}  // namespace ultimotion
