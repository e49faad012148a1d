// The machine the program runs on, as the entry hands it over: the DOS
// services, the display and the keyboard.
#pragma once

#include "dos/dos.h"
#include "dos/keyboard.h"
#include "dos/video.h"

namespace dos {

struct Machine {
  Dos& dos;
  Video& video;
  Keyboard& keyboard;
};

}  // namespace dos
