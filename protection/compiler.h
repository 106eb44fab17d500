// The compiler attributes the frameworks' code generation depends on, in one
// place, with empty forms for compilers that do not know them.
//
// Instruction sets beyond the build's baseline: a routine marked with a
// target attribute may use that set's intrinsics, and runs only where the
// start-up found the set (see cpu_features.h).
//
// Keeping code scalar: where the vectoriser's loads would span several
// fresh narrower stores, which the processor does not forward, the scalar
// code is the faster one. GCC decides vectorisation per function, Clang per
// loop, so each place says both: the function attribute for GCC and the
// loop pragma for Clang.
#pragma once

#if defined(__GNUC__)

#define VEXO_ALWAYS_INLINE __attribute__((always_inline)) inline
// Everything the function calls is inlined into it: its locals stay in
// registers however large the inlined routines are.
#define VEXO_FLATTEN __attribute__((flatten))
#define VEXO_TARGET_AVX2 __attribute__((target("avx2")))
#define VEXO_TARGET_SHA __attribute__((target("sha,sse4.1")))
#define VEXO_TARGET_PCLMUL __attribute__((target("pclmul,sse2")))
#define VEXO_TARGET_CLMUL512 __attribute__((target("avx512f,vpclmulqdq,pclmul,sse2")))

#else

#define VEXO_ALWAYS_INLINE inline
#define VEXO_FLATTEN
#define VEXO_TARGET_AVX2
#define VEXO_TARGET_SHA
#define VEXO_TARGET_PCLMUL
#define VEXO_TARGET_CLMUL512

#endif

#if defined(__GNUC__) && !defined(__clang__)
// The loops of the function stay scalar.
#define VEXO_SCALAR_FUNCTION __attribute__((optimize("no-tree-vectorize")))
// The loops and the straight-line code of the function stay scalar.
#define VEXO_SCALAR_FUNCTION_NO_SLP __attribute__((optimize("no-tree-vectorize", "no-tree-slp-vectorize")))
#else
#define VEXO_SCALAR_FUNCTION
#define VEXO_SCALAR_FUNCTION_NO_SLP
#endif

#if defined(__clang__)
// The next loop stays scalar.
#define VEXO_SCALAR_LOOP _Pragma("clang loop vectorize(disable)")
// The next loop stays scalar and is not interleaved either.
#define VEXO_SCALAR_LOOP_NO_INTERLEAVE _Pragma("clang loop vectorize(disable) interleave(disable)")
#else
#define VEXO_SCALAR_LOOP
#define VEXO_SCALAR_LOOP_NO_INTERLEAVE
#endif
