#include "dos/win/win_machine.h"

namespace dos::win {
namespace {

// The process's standard output takes what it can; a stream that fails
// costs the run nothing.
void WriteStdout(const char* bytes, size_t count) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  size_t done = 0;
  while (done < count) {
    DWORD n = 0;
    if (!WriteFile(out, bytes + done, static_cast<DWORD>(count - done), &n, nullptr) || n == 0) {
      break;
    }
    done += n;
  }
}

}  // namespace

PlainCharset WinParts::Charset() {
  wchar_t value[32];
  const DWORD n = GetEnvironmentVariableW(L"TARNWICK_CHARSET", value, 32);
  std::string name;
  for (DWORD i = 0; i < n && n < 32; ++i)
    name.push_back(value[i] < 0x80 ? static_cast<char>(value[i]) : '?');
  return PlainCharsetNamed(name);
}

void WinParts::SetUpProcess() { SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

WinMachine::~WinMachine() { FlushPlain(); }

void WinMachine::FlushPlain() {
  if (pending_.empty()) return;
  WriteStdout(pending_.data(), pending_.size());
  pending_.clear();
}

// Whole lines at a time: a call of Windows per piece of a line costs more
// than the move of a file under wine.
WinMachine::WinMachine()
    : AssembledMachine([] { return WinConfig::FromProcess(); },
                       [this](const char* bytes, size_t count) {
                         pending_.append(bytes, count);
                         const size_t end = pending_.rfind('\n');
                         if (end != std::string::npos) {
                           WriteStdout(pending_.data(), end + 1);
                           pending_.erase(0, end + 1);
                         }
                         return count;
                       }) {
  if (display_) dos_.AttachConsole(&teletype_);
  keyboard_.before_wait = [this] {
    video().flush();
    FlushPlain();
  };
  keyboard_.Start();
}

}  // namespace dos::win
