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

PlainCharset CharsetFromEnvironment() {
  wchar_t value[32];
  const DWORD n = GetEnvironmentVariableW(L"TARNWICK_CHARSET", value, 32);
  std::string name;
  for (DWORD i = 0; i < n && n < 32; ++i)
    name.push_back(value[i] < 0x80 ? static_cast<char>(value[i]) : '?');
  return PlainCharsetNamed(name);
}

}  // namespace

WinMachine::~WinMachine() { FlushPlain(); }

void WinMachine::FlushPlain() {
  if (pending_.empty()) return;
  WriteStdout(pending_.data(), pending_.size());
  pending_.clear();
}

void SetUpProcess() { SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

WinMachine::WinMachine()
    : dos_(WinConfig::FromProcess()),
      display_(WinDisplay::ForStdout()),
      teletype_(video()),
      printer_(WinPrinter::FromEnvironment()),
      keyboard_(true) {
  if (display_) {
    dos_.AttachConsole(&teletype_);
  } else {
    // Whole lines at a time: a call of Windows per piece of a line costs
    // more than the move of a file under wine.
    plain_ = std::make_unique<PlainText>(CharsetFromEnvironment(),
                                         [this](const char* bytes, size_t count) {
                                           pending_.append(bytes, count);
                                           const size_t end = pending_.rfind('\n');
                                           if (end != std::string::npos) {
                                             WriteStdout(pending_.data(), end + 1);
                                             pending_.erase(0, end + 1);
                                           }
                                           return count;
                                         });
    dos_.AttachPlainOutput(plain_.get());
  }
  dos_.AttachPrinter(printer_.get());
  keyboard_.before_wait = [this] {
    video().flush();
    FlushPlain();
  };
  keyboard_.Start();
}

}  // namespace dos::win
