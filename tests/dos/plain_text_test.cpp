// The plain text of standard output: each DOS byte as the code page 437
// character the screen draws, line ends kept, nothing a terminal would take
// as a control; the DOS bytes unchanged on request; a stream cut short.
#include "dos/plain_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Utf8(const std::string& dos_bytes) {
  std::string out;
  dos::AppendPlainUtf8(out, dos_bytes);
  return out;
}

TEST(PlainText, EachByteAsTheScreenDrawsIt) {
  const struct {
    std::string dos;
    std::string host;
  } cases[] = {
      {"\r\n", "\r\n"},             // line ends stay
      {"A z~", "A z~"},             // printable ASCII stays
      {std::string(1, '\0'), " "},  // the screen draws 00h blank
      {"\x01", "\xE2\x98\xBA"},     // smiling face
      {"\x07", "\xE2\x80\xA2"},     // bell: bullet, no bell
      {"\x1b", "\xE2\x86\x90"},     // escape: left arrow, no sequence
      {"\x7f", "\xE2\x8C\x82"},     // house
      {"\x9b", "\xC2\xA2"},         // C1 CSI: cent sign
      {"\xB1\xDB\xDC\xDF", "\xE2\x96\x92\xE2\x96\x88\xE2\x96\x84\xE2\x96\x80"},  // the banner's
      {"\xC3\xA9", "\xE2\x94\x9C\xE2\x8C\x90"},  // UTF-8 bytes of a host name, as drawn
      {"\xFF", "\xC2\xA0"},                      // no-break space
      {"AB\x01"
       "CD\x7f\r\nE",
       "AB\xE2\x98\xBA"
       "CD\xE2\x8C\x82\r\nE"},  // stretches between
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8(c.dos), c.host) << c.dos;
}

TEST(PlainText, CharsetNamedCp437InAnyCaseKeepsTheDosBytes) {
  for (const char* name : {"cp437", "CP437", "Cp437"}) {
    EXPECT_EQ(dos::PlainCharsetNamed(name), dos::PlainCharset::kCp437) << name;
  }
  for (const char* name : {"", "utf-8", "UTF8", "437", "cp4370", "cp43"}) {
    EXPECT_EQ(dos::PlainCharsetNamed(name), dos::PlainCharset::kUtf8) << name;
  }
}

// A host line for the terminal: UTF-8 stays, nothing that could drive the
// terminal or start a line of its own does.
TEST(PlainText, HostLineKeepsUtf8AndShowsControlsAsPictures) {
  const struct {
    std::string host;
    std::string shown;
  } cases[] = {
      {"/srv/caf\xC3\xA9", "/srv/caf\xC3\xA9"},  // UTF-8 as it is
      {"a\x1b[2Jb", "a\xE2\x86\x90[2Jb"},        // escape: its picture
      {"a\nfake line",
       "a\xE2\x97\x99"
       "fake line"},  // no line of its own
      {"a\rb",
       "a\xE2\x99\xAA"
       "b"},
      {"\x7f", "\xE2\x8C\x82"},
      {"\xC2\x9B", "\xE2\x94\xAC\xC2\xA2"},  // C1 CSI as UTF-8
      {"\x9B", "\xC2\xA2"},                  // a byte that is no UTF-8
      {"\xE2\x82", "\xCE\x93\xC3\xA9"},      // cut short
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},      // the euro sign
  };
  for (const auto& c : cases) EXPECT_EQ(dos::HostLineForTerminal(c.host), c.shown) << c.host;
}

// The device counts the DOS bytes whose host form the stream took whole.
TEST(PlainText, DeviceWritesTheFormAndCountsWhatTheStreamTook) {
  std::string stream;
  size_t room = SIZE_MAX;
  auto sink = [&](const char* bytes, size_t count) {
    const size_t taken = std::min(count, room);
    stream.append(bytes, taken);
    return taken;
  };
  dos::PlainText utf8(dos::PlainCharset::kUtf8, sink);
  EXPECT_EQ(utf8.write("A\xB1"
                       "B\r\n",
                       5),
            5u);
  EXPECT_EQ(stream,
            "A\xE2\x96\x92"
            "B\r\n");

  // "A", the three bytes of the shade, "B": cut after 4, 3 and 0 host bytes.
  const struct {
    size_t room;
    size_t dos_bytes;
  } cuts[] = {{4, 2}, {3, 1}, {1, 1}, {0, 0}};
  for (const auto& cut : cuts) {
    room = cut.room;
    EXPECT_EQ(utf8.write("A\xB1"
                         "B",
                         3),
              cut.dos_bytes)
        << cut.room;
  }

  stream.clear();
  room = SIZE_MAX;
  dos::PlainText cp437(dos::PlainCharset::kCp437, sink);
  EXPECT_EQ(cp437.write("A\xB1\x1b\r\n", 5), 5u);
  EXPECT_EQ(stream, "A\xB1\x1b\r\n");
  room = 2;
  EXPECT_EQ(cp437.write("A\xB1\x1b", 3), 2u);
  EXPECT_EQ(utf8.write("", 0), 0u);
}

}  // namespace
