// The message table: every text the system can show for a stop, keyed by a
// 16-bit message code (high byte the class, low byte the number in it).
// One list in a fixed order; a lookup scans from the start and the first
// entry with an equal code wins.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace fail {

struct Message {
  uint16_t code;
  std::string_view text;
};

// Message classes (the high byte of a code).
constexpr uint8_t kClassError = 0x10;
constexpr uint8_t kClassReport = 0x80;
constexpr uint8_t kClassString = 0x90;
constexpr uint8_t kClassLine = 0x94;
constexpr uint8_t kClassMemory = 0x98;
constexpr uint8_t kClassStartup = 0x9A;

// Codes of the report pieces and prompts.
constexpr uint16_t kMsgIn = 0x8000;          // " in "
constexpr uint16_t kMsgLine = 0x8001;        // "line "
constexpr uint16_t kMsgOf = 0x8002;          // " of "
constexpr uint16_t kMsgModule = 0x8003;      // "module "
constexpr uint16_t kMsgAtAddress = 0x8004;   // " at address "
constexpr uint16_t kMsgRedo = 0x8005;        // "Redo from start"
constexpr uint16_t kMsgBytesFree = 0x8006;   // "Bytes free"
constexpr uint16_t kMsgRandomSeed = 0x8007;  // "Random-number seed (-32768 to 32767)"
constexpr uint16_t kMsgBreak = 0x800D;       // "*Break*"
constexpr uint16_t kMsgHitAnyKey = 0x800E;   // "Hit any key to return to system"

// Internal conditions.
constexpr uint16_t kMsgStringSpaceCorrupt = 0x9000;
constexpr uint16_t kMsgStop = 0x9006;
constexpr uint16_t kMsgOutOfStackSpace = 0x9007;
constexpr uint16_t kMsgNoLineNumber = 0x9400;  // "No line number in "
constexpr uint16_t kMsgInitError = 0x9801;
constexpr uint16_t kMsgOutOfMemory = 0x9802;
constexpr uint16_t kMsgArenaError = 0x9803;
constexpr uint16_t kMsgFarHeapCorrupt = 0x9804;

// Start-up texts: 9A00h + (the R number - 6000), and the lead-in.
constexpr uint16_t kMsgR6004 = 0x9A04;         // "R6004" + CR LF + "- DOS 2.10 or later required"
constexpr uint16_t kMsgRunTimeError = 0x9AFF;  // CR LF + "run-time error "

// The text of the fallback code 10FFh, for an error number without an entry.
constexpr uint16_t kMsgUnprintable = 0x10FF;

// The whole table, in its order.
std::span<const Message> MessageTable();

// The text of `code`. A code with no entry gets the fallback text
// "Unprintable error" (10FFh), so a report never shows an empty reason.
std::string_view MessageText(uint16_t code);

// The text of error number `number` (code 1000h + number), with the fallback.
std::string_view ErrorText(uint8_t number);

}  // namespace fail
