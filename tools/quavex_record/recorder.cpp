#include "tools/quavex_record/recorder.h"

namespace qx {
int RunRecorder(const RecordOptions&) { return 0; }
}  // namespace qx
