// The program as the reliability sweeps run it: the same entry on the POSIX
// host machine, every call of the program through the fault-injecting machine
// (faults from TARNWICK_FAULTS, call counts to TARNWICK_FAULT_COUNT), and
// the machine's own system calls below it through the faulty table of host
// calls (TARNWICK_HOST_FAULTS, TARNWICK_HOST_FAULT_COUNT).
//
// Another process acting at one exact moment: TARNWICK_BEFORE=KIND#N:COMMAND
// runs the shell command just before the N-th call of that kind reaches the
// machine ("create_new", "commit", "open", "create"), as a neighbour racing
// the program would act there (plant a file or a link under a name, say).
#include <cstdlib>
#include <iostream>
#include <string>

#include "dos/dos_wrapper.h"
#include "dos/host/host_machine.h"
#include "dos/testing/fault_entry.h"
#include "run/entry.h"
#include "support/host_faults.h"

namespace {

class BeforeCall final : public dos::DosWrapper {
 public:
  explicit BeforeCall(dos::Dos& inner) : DosWrapper(inner) {
    const char* text = std::getenv("TARNWICK_BEFORE");
    if (text == nullptr) return;
    const std::string hook(text);
    const size_t hash = hook.find('#');
    const size_t colon = hook.find(':', hash == std::string::npos ? 0 : hash);
    if (hash == std::string::npos || colon == std::string::npos) return;
    kind_ = hook.substr(0, hash);
    nth_ = std::strtoul(hook.substr(hash + 1, colon - hash - 1).c_str(), nullptr, 10);
    command_ = hook.substr(colon + 1);
  }

  dos::Status create_new(const std::string& path, uint8_t attribute, dos::Handle& handle) override {
    Before("create_new");
    return DosWrapper::create_new(path, attribute, handle);
  }
  dos::Status create(const std::string& path, uint8_t attribute, dos::Handle& handle) override {
    Before("create");
    return DosWrapper::create(path, attribute, handle);
  }
  dos::Status open(const std::string& path, uint8_t access, dos::Handle& handle) override {
    Before("open");
    return DosWrapper::open(path, access, handle);
  }
  dos::Status commit(dos::Handle handle) override {
    Before("commit");
    return DosWrapper::commit(handle);
  }
  dos::Status commit_copy(dos::Handle copy, dos::Handle source) override {
    Before("commit");
    return DosWrapper::commit_copy(copy, source);
  }

 private:
  void Before(const char* kind) {
    if (kind_ != kind || ++seen_ != nth_) return;
    if (std::system(command_.c_str()) != 0) std::abort();
  }

  std::string kind_;
  unsigned long nth_ = 0;
  unsigned long seen_ = 0;
  std::string command_;
};

}  // namespace

int main(int argc, char** argv, char** envp) {
  std::string error;
  if (!tw_test::InstallHostFaults(error)) {
    std::cerr << "TARNWICK_HOST_FAULTS: " << error << "\n";
    return 2;
  }
  int status = 0;
  {
    dos::host::HostMachine host(argc, argv, envp);
    dos::FaultEntry faults(host.dos(), &dos::KillProcess);
    if (!faults.ok()) return 2;
    BeforeCall before(faults.machine());
    status = run::Main(host.machine(before));
  }
  tw_test::WriteHostFaultCounts();
  return status;
}
