// Which build of the row kernels this processor runs: each instruction-set level has its own
// build of painter_cpu_rows.cpp (see engine/CMakeLists.txt), in a namespace of its own.
#include "engine/painter_cpu_rows.h"

namespace kx {

// Declares the row kernels of each instruction-set level compiled in, then tests the processor at
// run time and lists the levels it can run, widest first. The baseline goes in untested, so the
// list is never empty. Apart from that, a straight draw's box is cut to the pixels its source
// rectangle reaches.
#define KX_DECLARE_ROWS(level)                                                                \
  namespace rows_##level {                                                                    \
  uint64_t runCommand(const CpuPainter::Command& c, Bitmap& frame, int rowStart, int rowEnd); \
  void resample(const CpuPainter::Command& c, bool tinted, uint32_t* out, int32_t* rowSpans); \
  void resampleTurned(const CpuPainter::Command& c, uint32_t* out, int pitch);                \
  }
#ifdef KX_ROWS_HAVE_V3
KX_DECLARE_ROWS(v3)
#endif
#ifdef KX_ROWS_HAVE_V2
KX_DECLARE_ROWS(v2)
#endif
KX_DECLARE_ROWS(v1)
#undef KX_DECLARE_ROWS

void fitStraightBox(CpuPainter::Command& c) {
  // Only a and d are used, so b and c must be 0. The box can only shrink: with a = 0.5, tx = 0 and
  // source columns 0 to 4, x1 = 10 becomes 8. It may end up empty (x0 >= x1), which
  // turnedGlowInTwo tests for afterwards.
  int xs, xe, ys, ye;
  spanOf(c.a, c.tx, c.fx0, c.fx1, xs, xe);
  spanOf(c.d, c.ty, c.fy0, c.fy1, ys, ye);
  c.x0 = std::max(c.x0, xs);
  c.x1 = std::min(c.x1, xe);
  c.y0 = std::max(c.y0, ys);
  c.y1 = std::min(c.y1, ye);
}

const std::vector<RowKernels>& supportedRowKernels() {
  // Built once, on the first call; the returned reference stays valid afterwards.
  static const std::vector<RowKernels> levels = [] {
    std::vector<RowKernels> v;
#if defined(KX_ROWS_HAVE_V3) && (defined(__GNUC__) || defined(__clang__))
    // x86-64-v3: AVX2, FMA, BMI1/2, F16C, LZCNT, MOVBE.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi2"))
      v.push_back({"x86-64-v3", rows_v3::runCommand, rows_v3::resample, rows_v3::resampleTurned});
#endif
#if defined(KX_ROWS_HAVE_V2) && (defined(__GNUC__) || defined(__clang__))
    if (__builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("popcnt"))
      v.push_back({"x86-64-v2", rows_v2::runCommand, rows_v2::resample, rows_v2::resampleTurned});
#endif
    v.push_back({"baseline", rows_v1::runCommand, rows_v1::resample, rows_v1::resampleTurned});
    return v;
  }();
  return levels;
}

}  // namespace kx
