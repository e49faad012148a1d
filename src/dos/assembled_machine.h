// The whole machine of a host, put together alike on every host: the
// process set up first, the DOS services on the host's drives, the display
// of standard output where it can show the screen (else display memory
// alone), teletype into whichever video there is, the plain text of
// standard output (behind handle 1 without a display), the printer behind
// handle 4 where there is one, and the keyboard, which brings the display
// up to date before it waits for a key. The host's machine derives from it,
// puts its console device behind the standard handles where there is a
// display, and starts the keyboard last.
//
// `Parts` names the host's classes Dos, Display (ForStdout: null where
// standard output cannot show the screen), Printer (FromEnvironment: null
// where none is named) and Keyboard (made from whether a printer is there,
// so that the echo key toggles echo), and gives SetUpProcess (before
// anything else is made) and Charset (the plain text's, TARNWICK_CHARSET).
#pragma once

#include <memory>
#include <utility>

#include "dos/machine.h"
#include "dos/plain_text.h"
#include "dos/video_memory.h"
#include "dos/video_teletype.h"

namespace dos {

template <class Parts>
class AssembledMachine {
 public:
  using HostDos = typename Parts::Dos;

  AssembledMachine(const AssembledMachine&) = delete;
  AssembledMachine& operator=(const AssembledMachine&) = delete;

  HostDos& dos() { return dos_; }
  // The machine for the program, with the host's own DOS services or, for
  // the test build, another machine wrapped around them.
  Machine machine() { return {dos_, video(), keyboard_}; }
  Machine machine(Dos& dos) { return {dos, video(), keyboard_}; }

 protected:
  // `make_config` gives the DOS services' settings once the process is set
  // up; `sink` takes the plain text for standard output.
  template <class MakeConfig>
  AssembledMachine(MakeConfig make_config, PlainText::Sink sink)
      : dos_(make_config()),
        display_(Parts::Display::ForStdout()),
        teletype_(video()),
        plain_(Parts::Charset(), std::move(sink)),
        printer_(Parts::Printer::FromEnvironment()),
        keyboard_(printer_ != nullptr) {
    if (!display_) dos_.AttachPlainOutput(&plain_);
    if (printer_) dos_.AttachPrinter(printer_.get());
    keyboard_.before_wait = [this] { video().flush(); };
  }
  ~AssembledMachine() = default;

  Video& video() { return display_ ? static_cast<Video&>(*display_) : memory_only_; }

 private:
  struct ProcessSetUp {
    ProcessSetUp() { Parts::SetUpProcess(); }
  };
  ProcessSetUp set_up_;

 protected:
  HostDos dos_;
  std::unique_ptr<typename Parts::Display> display_;
  MemoryVideo memory_only_;
  VideoTeletype teletype_;
  PlainText plain_;
  std::unique_ptr<typename Parts::Printer> printer_;
  typename Parts::Keyboard keyboard_;
};

}  // namespace dos
