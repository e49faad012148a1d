// Runs the built program on Windows as a user would: its command line the
// program's name and the arguments joined by blanks (the program takes the
// tail as it stands), its own environment and working directory, standard
// input from NUL, standard output and error captured through pipes, and a
// time limit against hangs. A file size limit has no Windows form; a test
// that needs one is not in the Windows list.
#include <windows.h>

#include <thread>

#include "e2e/process.h"
#include "support/utf16.h"

namespace e2e {
namespace {

std::string Drain(HANDLE pipe) {
  std::string out;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) out.append(buffer, n);
  return out;
}

}  // namespace

Result RunProgram(const std::string& binary, const Launch& launch) {
  const std::wstring program = tw_test::Utf16(tw_test::WindowsPath(binary));
  std::wstring line = L"\"" + program + L"\"";
  for (const std::string& arg : launch.args) line += L" " + tw_test::Utf16(arg);
  std::wstring env;
  for (const std::string& entry : launch.env) env += tw_test::Utf16(entry) + L'\0';
  env += L'\0';

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out_read, out_write, err_read, err_write;
  CreatePipe(&out_read, &out_write, &inherit, 0);
  CreatePipe(&err_read, &err_write, &inherit, 0);
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                          OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION process{};
  const std::wstring cwd = tw_test::Utf16(launch.cwd);
  Result result;
  const BOOL started =
      CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP, env.data(),
                     cwd.empty() ? nullptr : cwd.c_str(), &startup, &process);
  CloseHandle(out_write);
  CloseHandle(err_write);
  CloseHandle(in);
  if (!started) {
    CloseHandle(out_read);
    CloseHandle(err_read);
    result.err = "cannot start " + binary;
    return result;
  }
  std::thread err_reader([&] { result.err = Drain(err_read); });
  result.out = Drain(out_read);
  const DWORD limit = launch.timeout_seconds ? launch.timeout_seconds * 1000 : INFINITE;
  if (WaitForSingleObject(process.hProcess, limit) == WAIT_TIMEOUT) {
    TerminateProcess(process.hProcess, 0xFFFF);
    WaitForSingleObject(process.hProcess, INFINITE);
    result.signal = 14;  // as SIGALRM ends it on POSIX
  }
  err_reader.join();
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  if (result.signal == 0) result.exit_status = static_cast<int>(code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(out_read);
  CloseHandle(err_read);
  return result;
}

}  // namespace e2e
