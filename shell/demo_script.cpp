#include "shell/demo_script.h"

namespace qx {
const uint8_t DemoScript[798] = {};
}  // namespace qx
