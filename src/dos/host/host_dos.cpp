// Skeleton: every service refuses until the machine is filled in.
#include "dos/host/host_dos.h"

namespace dos::host {

struct HostDos::Impl {
  HostConfig config;
  CharDevice* console = nullptr;
  CharDevice* printer = nullptr;
};

HostConfig HostConfig::FromProcess(int argc, char** argv, char** envp) {
  HostConfig c;
  for (char** e = envp; e && *e; ++e) c.environment.emplace_back(*e);
  for (int i = 1; i < argc; ++i) {
    if (i > 1) c.command_tail += ' ';
    c.command_tail += argv[i];
  }
  return c;
}

HostDos::HostDos(HostConfig config) : impl_(std::make_unique<Impl>()) { impl_->config = std::move(config); }
HostDos::~HostDos() = default;
void HostDos::AttachConsole(CharDevice* console) { impl_->console = console; }
void HostDos::AttachPrinter(CharDevice* printer) { impl_->printer = printer; }
Version HostDos::version() { return {}; }
uint8_t HostDos::current_drive() { return 2; }
FreeSpace HostDos::free_space(uint8_t) { return {}; }
Status HostDos::current_directory(uint8_t, std::string&) { return Status::Fail(kInvalidDrive); }
Status HostDos::create(const std::string&, uint8_t, Handle&) { return Status::Fail(kInvalidFunction); }
Status HostDos::open(const std::string&, uint8_t, Handle&) { return Status::Fail(kInvalidFunction); }
Status HostDos::close(Handle) { return Status::Fail(kInvalidHandle); }
Status HostDos::read(Handle, void*, size_t, size_t& done) { done = 0; return Status::Fail(kInvalidHandle); }
Status HostDos::write(Handle, const void*, size_t, size_t& done) { done = 0; return Status::Fail(kInvalidHandle); }
Status HostDos::seek(Handle, int32_t, uint8_t, uint32_t&) { return Status::Fail(kInvalidHandle); }
Status HostDos::remove(const std::string&) { return Status::Fail(kInvalidFunction); }
Status HostDos::rename(const std::string&, const std::string&) { return Status::Fail(kInvalidFunction); }
Status HostDos::find_first(const std::string&, uint8_t, FindArea&) { return Status::Fail(kInvalidFunction); }
Status HostDos::find_next(FindArea&) { return Status::Fail(kNoMoreFiles); }
Status HostDos::device_info(Handle, uint16_t&) { return Status::Fail(kInvalidHandle); }
uint16_t HostDos::extended_error() { return kInvalidFunction; }
Status HostDos::get_file_time(Handle, uint16_t&, uint16_t&) { return Status::Fail(kInvalidHandle); }
Status HostDos::set_file_time(Handle, uint16_t, uint16_t) { return Status::Fail(kInvalidHandle); }
void HostDos::reset_disk() {}
Status HostDos::commit(Handle) { return Status::Fail(kInvalidHandle); }
Status HostDos::same_folder(const std::string&, const std::string&, bool&) { return Status::Fail(kInvalidFunction); }
Date HostDos::get_date() { return {}; }
Time HostDos::get_time() { return {}; }
std::vector<std::string> HostDos::environment() { return impl_->config.environment; }
std::string HostDos::command_tail() { return impl_->config.command_tail; }
Status HostDos::exec(const std::string&, const std::string&) { return Status::Fail(kInvalidFunction); }

}  // namespace dos::host
