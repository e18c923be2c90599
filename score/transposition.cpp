#include "score/transposition.h"

#include "shell/quavex.h"

namespace qx {
void TransposeScore(Quavex&) {}
void TranspositionStep(Quavex&, bool) {}
}  // namespace qx
