/*
 * Turns message codes into text by scanning one constant table. MessageText and ErrorText both go
 * through Find, and a code that Find does not know is answered with the kMsgUnprintable entry. The
 * table and its literals have static storage, so the returned views and the span stay valid for
 * the whole run and nothing has to be freed.
 */
#include "fail/message_table.h"

#include <array>

namespace fail {
namespace {

using namespace std::string_view_literals;

// Numbered errors by number, the fallback, the report pieces and prompts, the
// internal conditions, the start-up texts. Texts are the system's own,
// spellings included.
constexpr std::array<Message, 73> kTable{{
    {0x1002, "Syntax error"sv},
    {0x1003, "RETURN without GOSUB"sv},
    {0x1004, "Out of DATA"sv},
    {0x1005, "Illegal function call"sv},
    {0x1006, "Overflow"sv},
    {0x1007, "Out of memory"sv},
    {0x1009, "Subscript out of range"sv},
    {0x100A, "Duplicate definition"sv},
    {0x100B, "Division by zero"sv},
    {0x100D, "Type mismatch"sv},
    {0x100E, "Out of string space"sv},
    {0x1010, "String formula too complex"sv},
    {0x1013, "No RESUME"sv},
    {0x1014, "RESUME without error"sv},
    {0x1018, "Device timeout"sv},
    {0x1019, "Device fault"sv},
    {0x101B, "Out of paper"sv},
    {0x1028, "Variable required"sv},
    {0x1032, "FIELD overflow"sv},
    {0x1033, "Internal error"sv},
    {0x1034, "Bad file name or number"sv},
    {0x1035, "File not found"sv},
    {0x1036, "Bad file mode"sv},
    {0x1037, "File already open"sv},
    {0x1038, "FIELD statement active"sv},
    {0x1039, "Device I/O error"sv},
    {0x103A, "File already exists"sv},
    {0x103B, "Bad record length"sv},
    {0x103D, "Disk full"sv},
    {0x103E, "Input past end of file"sv},
    {0x103F, "Bad record number"sv},
    {0x1040, "Bad file name"sv},
    {0x1043, "Too many files"sv},
    {0x1044, "Device unavailable"sv},
    {0x1045, "Communication-buffer overflow"sv},
    {0x1046, "Permission denied"sv},
    {0x1047, "Disk not ready"sv},
    {0x1048, "Disk-media error"sv},
    {0x1049, "Feature unavailable"sv},
    {0x104A, "Rename across disks"sv},
    {0x104B, "Path/File access error"sv},
    {0x104C, "Path not found"sv},
    {0x1050, "Feature removed"sv},
    {kMsgUnprintable, "Unprintable error"sv},

    {kMsgIn, " in "sv},
    {kMsgLine, "line "sv},
    {kMsgOf, " of "sv},
    {kMsgModule, "module "sv},
    {kMsgAtAddress, " at address "sv},
    {kMsgRedo, "Redo from start"sv},
    {kMsgBytesFree, "Bytes free"sv},
    {kMsgRandomSeed, "Random-number seed (-32768 to 32767)"sv},
    {kMsgBreak, "*Break*"sv},
    {kMsgHitAnyKey, "Hit any key to return to system"sv},

    {kMsgStringSpaceCorrupt, "String space corrupt"sv},
    {kMsgStop, "STOP"sv},
    {kMsgOutOfStackSpace, "Out of stack space"sv},
    {kMsgNoLineNumber, "No line number in "sv},
    {kMsgInitError, "Error during run-time initialization"sv},
    {kMsgOutOfMemory, "Out of memory"sv},
    {kMsgArenaError, "DOS memory-arena error"sv},
    {kMsgFarHeapCorrupt, "Far heap corrupt"sv},

    {0x9A00, "R6000\r\n- stack overflow\r\n"sv},
    {0x9A02, "R6002\r\n- floating point not loaded\r\n"sv},
    {0x9A03, "R6003\r\n- integer divide by 0\r\n"sv},
    {kMsgR6004, "R6004\r\n- DOS 2.10 or later required"sv},
    {0x9A08, "R6008\r\n- not enough space for arguments\r\n"sv},
    {0x9A09, "R6009\r\n- not enough space for environment\r\n"sv},
    {0x9A0C, "R6012\r\n- illegal near pointer use\r\n"sv},
    {0x9A0D, "R6013\r\n- illegal far pointer use\r\n"sv},
    {0x9A0E, "R6014\r\n- control-BREAK encountered\r\n"sv},
    {0x9A0F, "R6015\r\n- unexpected interrupt\r\n"sv},
    {kMsgRunTimeError, "\r\nrun-time error "sv},
}};

// A plain linear scan, so entries need not be sorted, but of two with the same code the later
// could never be reached. The array size must equal the number of entries: a larger size would add
// blank ones with code 0, and a lookup of 0 would then find an empty text instead of null.
const Message* Find(uint16_t code) {
  for (const Message& m : kTable) {
    if (m.code == code) return &m;
  }
  return nullptr;
}

}  // namespace

std::span<const Message> MessageTable() { return kTable; }

// An unlisted code such as 1001h fails the first lookup and takes the second.
std::string_view MessageText(uint16_t code) {
  if (const Message* m = Find(code)) return m->text;
  // The result is used without a null test, so the kMsgUnprintable entry must stay in the table.
  return Find(kMsgUnprintable)->text;
}

// Number 61 is 3Dh, so it looks up 103Dh and gives "Disk full". Number 0 has no entry and falls
// back, while 255 gives 10FFh, the code of the fallback entry itself.
std::string_view ErrorText(uint8_t number) {
  return MessageText(static_cast<uint16_t>(0x1000 + number));
}

}  // namespace fail
