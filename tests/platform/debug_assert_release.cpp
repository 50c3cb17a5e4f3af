// The assertion as a release build compiles it: a false condition with a side effect.
#ifndef NDEBUG
#define NDEBUG
#endif
#include "platform/debug_assert.h"

namespace cantaro::platform {

int EvaluationsOfReleaseAssert() {
  int evaluations = 0;
  CANTARO_ASSERT(++evaluations < 0);
  return evaluations;
}

}  // namespace cantaro::platform
