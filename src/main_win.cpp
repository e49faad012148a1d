// TARNWICK on Windows: moves the files of one directory into another,
// oldest first. The entry builds the machine on Windows and runs the program
// on it.
#include "dos/win/win_machine.h"
#include "run/entry.h"

int main() {
  dos::win::WinMachine machine;
  return run::Main(machine.machine());
}
