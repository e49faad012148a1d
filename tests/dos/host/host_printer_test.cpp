// The printer device: it appends to the file TARNWICK_PRINTER names, and a
// printer that is not there takes nothing and does not hang.
#include "dos/host/host_printer.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/temp_drives.h"

namespace {

TEST(HostPrinterTest, AppendsToTheFileItNames) {
  const tw_test::TempDrives tree;
  const std::string path = tree.Path("lpt1");
  tw_test::WriteFile(path, "old\n");
  dos::host::HostPrinter printer(path);
  EXPECT_EQ(printer.write("AB\r\n", 4), 4u);
  EXPECT_EQ(printer.write("C", 1), 1u);
  EXPECT_EQ(tw_test::ReadFile(path), "old\nAB\r\nC");

  // A printer that is not there takes nothing and does not hang: a missing
  // folder, and a FIFO that nobody reads.
  dos::host::HostPrinter missing(tree.Path("no/such/lpt"));
  EXPECT_EQ(missing.write("x", 1), 0u);
  const std::string fifo = tree.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  dos::host::HostPrinter unread(fifo);
  EXPECT_EQ(unread.write("x", 1), 0u);
}

TEST(HostPrinterTest, OnlyWhereTheVariableNamesOne) {
  unsetenv("TARNWICK_PRINTER");
  EXPECT_EQ(dos::host::HostPrinter::FromEnvironment(), nullptr);
  setenv("TARNWICK_PRINTER", "", 1);
  EXPECT_EQ(dos::host::HostPrinter::FromEnvironment(), nullptr);
  setenv("TARNWICK_PRINTER", "/dev/null", 1);
  EXPECT_NE(dos::host::HostPrinter::FromEnvironment(), nullptr);
  unsetenv("TARNWICK_PRINTER");
}

}  // namespace
