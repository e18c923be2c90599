#include "platform/sdl_host.h"

#include "platform/machine.h"

namespace qx {
struct SdlHost::Impl {};
SdlHost::SdlHost() = default;
SdlHost::~SdlHost() = default;
bool SdlHost::open(int) { return true; }
void SdlHost::close() {}
void SdlHost::on_time(Machine&) {}
void SdlHost::present(const uint8_t*, const uint8_t*, uint64_t) {}
void SdlHost::audio(const int16_t*, size_t) {}
}  // namespace qx
