// The register-block call. The only interrupt service this program asks for
// is INT 21h function 57h, get and set a file's date and time by handle;
// every other request comes back refused.
#include "files/error_map.h"
#include "files/file_layer_impl.h"

namespace files {
namespace {

constexpr uint16_t kCarry = 0x0001;
constexpr uint16_t kFlagsMask = 0x0FD5;

}  // namespace

REGTYPE& FileLayer::SYSCALL(int32_t interrupt, const REGTYPE& in, REGTYPE& out, Where where) {
  if (interrupt < 0 || interrupt > 255) {
    out.AX = 0xFFFF;
    return out;
  }
  // `in` and `out` may be one block: work on a copy.
  REGTYPE r = in;
  r.FLAGS = static_cast<uint16_t>(in.FLAGS & kFlagsMask);
  auto answer = [&r](const dos::Status& st) {
    if (st.ok()) {
      r.FLAGS = static_cast<uint16_t>(r.FLAGS & ~kCarry);
    } else {
      r.FLAGS = static_cast<uint16_t>(r.FLAGS | kCarry);
      r.AX = st.code;
    }
  };

  const uint8_t ah = static_cast<uint8_t>(r.AX >> 8);
  const uint8_t al = static_cast<uint8_t>(r.AX & 0xFF);
  dos::Status st = dos::Status::Fail(dos::kInvalidFunction);
  if (interrupt == 0x21 && ah == 0x57 && al == 0x00) {
    uint16_t time = 0;
    uint16_t date = 0;
    st = impl_->dos.get_file_time(r.BX, time, date);
    if (st.ok()) {
      r.CX = time;
      r.DX = date;
    }
  } else if (interrupt == 0x21 && ah == 0x57 && al == 0x01) {
    st = impl_->dos.set_file_time(r.BX, r.CX, r.DX);
  }
  // A hardware error goes through the critical-error handler as anywhere.
  if (st.critical) fail::Raise(fail::CriticalError(impl_->dos, st), where);
  answer(st);
  out = r;
  return out;
}

}  // namespace files
