// quavex-record: runs the program on the headless host and writes what it
// saw and heard.
#include "tools/quavex_record/recorder.h"

int main() { return qx::RunRecorder(qx::RecordOptions{}); }
