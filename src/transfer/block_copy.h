// FILECOPY: moves one file to another drive by copying it in blocks of
// 11,766 bytes with a running block count, giving the copy the source's date
// and time, making the copy durable and deleting the source.
//
// A copy never leaves a partial or doubled file behind, and never writes
// into a file it did not make: the destination is made anew where no name
// stands, and when the copy stops (an error, a break, a failed check) before
// the copy is published, the copy is thrown away under no name before the
// stop goes on; the source stays whole. The source goes only if it is still
// the file that was copied, unchanged; a copy an earlier run delivered is
// recognised, and its source goes without a second copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "dos/dos.h"
#include "fail/step_check.h"
#include "files/file_layer.h"

namespace transfer {

constexpr int32_t kBlockSize = 11766;

// The report line mark of the block copy: its steps lie behind the argument
// splitter's last mark, so a stop inside it reports line 283.
constexpr uint16_t kBlockCopyMark = 283;

// SOURCE and DEST are the run driver's S and D after the name probe;
// `taken` the names the probe found taken, where an earlier run may have
// delivered the file already.
void FILECOPY(files::FileLayer& files, console::Console& console, dos::Dos& dos,
              fail::StepCheck& check, const std::string& SOURCE, const std::string& DEST,
              const std::vector<std::string>& taken = {});

}  // namespace transfer
