// The printer behind handle 4 over a host's open and write: opened once, at
// the first write; a short take makes the write short; a printer that could
// not be opened takes nothing and is not tried again.
#include "dos/printer_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

class FakePrinter final : public dos::PrinterDevice {
 public:
  bool opens = true;
  size_t takes = 64;   // the most one host write takes
  size_t room = 1000;  // what the printer takes in all
  int open_calls = 0;
  std::string printed;

 private:
  bool Open() override {
    ++open_calls;
    return opens;
  }
  size_t WriteSome(const char* bytes, size_t count) override {
    const size_t n = std::min({count, takes, room - printed.size()});
    printed.append(bytes, n);
    return n;
  }
};

TEST(PrinterDevice, OpenedAtTheFirstWriteAndWrittenWhole) {
  FakePrinter printer;
  printer.takes = 3;  // the host takes a few bytes at a time
  EXPECT_EQ(printer.open_calls, 0);
  EXPECT_EQ(printer.write("HELLO\r\n", 7), 7u);
  EXPECT_EQ(printer.write("AB", 2), 2u);
  EXPECT_EQ(printer.printed, "HELLO\r\nAB");
  EXPECT_EQ(printer.open_calls, 1);
}

TEST(PrinterDevice, APrinterThatTakesNoMoreMakesTheWriteShort) {
  FakePrinter printer;
  printer.room = 4;
  EXPECT_EQ(printer.write("ABCDEF", 6), 4u);
  EXPECT_EQ(printer.write("G", 1), 0u);
  EXPECT_EQ(printer.printed, "ABCD");
}

TEST(PrinterDevice, APrinterThatCannotBeOpenedIsNotTriedAgain) {
  FakePrinter printer;
  printer.opens = false;
  EXPECT_EQ(printer.write("A", 1), 0u);
  printer.opens = true;
  EXPECT_EQ(printer.write("B", 1), 0u);
  EXPECT_EQ(printer.open_calls, 1);
  EXPECT_EQ(printer.printed, "");
}

}  // namespace
