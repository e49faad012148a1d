// The DOS services on a POSIX host: drive letters mapped to host folders,
// host names seen in their DOS form, DOS error codes from errno, the built-in
// command interpreter for the listing.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dos/char_device.h"
#include "dos/dos.h"

namespace dos::host {

struct HostConfig {
  // Drive letter (capital) to host folder. C: is "/" unless mapped otherwise.
  std::map<char, std::string> drives;
  // Host working directory; the current drive and directory follow from it.
  std::string working_directory;
  // The environment block, strings NAME=value.
  std::vector<std::string> environment;
  // The command tail: the program's arguments joined by single blanks.
  std::string command_tail;
  // The arguments as the host gave them, when the machine makes the tail:
  // a host path (one that begins with "/") is given as its DOS path.
  std::vector<std::string> arguments;

  // From the running process: TARNWICK_DRIVE_<L> variables, getcwd, environ, argv.
  static HostConfig FromProcess(int argc, char** argv, char** envp);
};

class HostDos final : public Dos {
 public:
  explicit HostDos(HostConfig config);
  ~HostDos() override;

  // The console device behind handles 0 and 1 when the machine has a display;
  // without one, handle 1 is the host's standard output as it is.
  void AttachConsole(CharDevice* console);
  // The printer behind handle 4 (null: none).
  void AttachPrinter(CharDevice* printer);
  // The device that the host's standard output is written through when
  // there is no console (the plain text); handle 1 keeps the host's device
  // information.
  void AttachPlainOutput(CharDevice* plain);
  // Called when a host program that the machine ran has ended, before the
  // program takes the keyboard back (the display asks the terminal then).
  void AfterHostProgram(std::function<void()> call);

  Version version() override;
  uint8_t current_drive() override;
  FreeSpace free_space(uint8_t drive) override;
  Status current_directory(uint8_t drive, std::string& dir) override;
  Status create(const std::string& path, uint8_t attribute, Handle& handle) override;
  Status create_new(const std::string& path, uint8_t attribute, Handle& handle) override;
  Status open(const std::string& path, uint8_t access, Handle& handle) override;
  Status close(Handle handle) override;
  Status discard(Handle handle) override;
  Status read(Handle handle, void* buffer, size_t count, size_t& done) override;
  Status write(Handle handle, const void* buffer, size_t count, size_t& done) override;
  Status seek(Handle handle, int32_t offset, uint8_t origin, uint32_t& position) override;
  Status remove(const std::string& path) override;
  Status rename(const std::string& old_path, const std::string& new_path) override;
  Status find_first(const std::string& filespec, uint8_t attribute, FindArea& area) override;
  Status find_next(FindArea& area) override;
  Status device_info(Handle handle, uint16_t& info) override;
  uint16_t extended_error() override;
  Status get_file_time(Handle handle, uint16_t& time, uint16_t& date) override;
  Status set_file_time(Handle handle, uint16_t time, uint16_t date) override;
  void reset_disk() override;
  Status commit(Handle handle) override;
  Status commit_copy(Handle copy, Handle source) override;
  Status delivered_before(const std::string& path, bool& delivered) override;
  Status file_identity(Handle handle, FileIdentity& identity) override;
  Status same_file(const std::string& path, const FileIdentity& identity, bool& same) override;
  Status deletable(const std::string& path) override;
  Status same_folder(const std::string& a, const std::string& b, bool& same) override;
  Status hold_folder(const std::string& dir) override;
  Date get_date() override;
  Time get_time() override;
  std::vector<std::string> environment() override;
  std::string command_tail() override;
  std::string argument_refusal() override;
  Cause last_failure() override;
  Cause listing_failure() override;
  void keep_failure(bool keep) override;
  std::vector<std::string> names_without_form(const std::string& dir) override;
  void tell_host(const std::string& line) override;
  Status exec(const std::string& program, const std::string& tail) override;

  // The machine's state, shared by the files that implement it
  // (host_dos_impl.h).
  struct Impl;

 private:
  // create and create_new: only_new refuses a name that is taken.
  Status Create(const std::string& path, uint8_t attribute, bool only_new, Handle& handle);

  std::unique_ptr<Impl> impl_;
};

}  // namespace dos::host
