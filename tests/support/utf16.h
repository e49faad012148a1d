// UTF-8 text of the tests as the UTF-16 of Windows calls, and back; a host
// path of wine's own ("/tmp/x") as the Windows path of the same file
// ("Z:\tmp\x").
#pragma once

#include <string>

namespace tw_test {

std::wstring Utf16(const std::string& utf8);
std::string Utf8(const std::wstring& utf16);
std::string WindowsPath(const std::string& path);

}  // namespace tw_test
