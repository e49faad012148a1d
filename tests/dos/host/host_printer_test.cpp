// The printer device: it appends to the file TARNWICK_PRINTER names, and a
// printer that is not there takes nothing and does not hang.
#include "dos/host/host_printer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

TEST(HostPrinterTest, AppendsToTheFileItNames) {
  char dir[] = "/tmp/tw_printer_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/lpt1";
  {
    std::ofstream(path) << "old\n";
  }
  dos::host::HostPrinter printer(path);
  EXPECT_EQ(printer.write("AB\r\n", 4), 4u);
  EXPECT_EQ(printer.write("C", 1), 1u);
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(all.str(), "old\nAB\r\nC");

  // A printer that is not there takes nothing and does not hang: a missing
  // folder, and a FIFO that nobody reads.
  dos::host::HostPrinter missing(std::string(dir) + "/no/such/lpt");
  EXPECT_EQ(missing.write("x", 1), 0u);
  const std::string fifo = std::string(dir) + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  dos::host::HostPrinter unread(fifo);
  EXPECT_EQ(unread.write("x", 1), 0u);
  unlink(fifo.c_str());
  unlink(path.c_str());
  rmdir(dir);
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
