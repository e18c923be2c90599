// SPDX-License-Identifier: MIT
// quavex-record: runs the program on the headless host and writes what it
// saw and heard.
#include "tools/quavex_record/recorder.h"

int main(int argc, char** argv) {
  qx::RecordOptions options;
  const int code = qx::ParseRecordOptions(argc, argv, options);
  if (code >= 0) return code;
  return qx::RunRecorder(options);
}
