// The text work of giving a host path as a DOS path: its components, links
// resolved as far as the path exists, the drive that holds it with the most
// components, and the sentences that refuse it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dos/host_path_text.h"

namespace {

using Parts = std::vector<std::string>;

// Empty pieces and "." drop out, and ".." takes away the component before it but stops at the
// root, so "/../.." leaves nothing. A relative name gives its components just as an absolute one
// does.
TEST(HostPathText, ComponentsOfAPath) {
  struct Case {
    std::string path;
    Parts parts;
  };
  const Case cases[] = {
      {"/var/spool/in", {"var", "spool", "in"}},
      {"/var//spool/./in/", {"var", "spool", "in"}},
      {"/var/spool/../mail", {"var", "mail"}},
      {"/../..", {}},
      {"/", {}},
      {"relative/name", {"relative", "name"}},
  };
  for (const Case& c : cases) EXPECT_EQ(dos::SlashComponents(c.path), c.parts) << c.path;
  const Parts parts = {"var", "spool", "in"};
  EXPECT_EQ(dos::JoinSlashComponents(parts, 0, 3), "/var/spool/in");
  // The numbers are a first index and an end that is not included: 1 and 2 give "spool" alone. An
  // empty range still gives "/", not an empty string.
  EXPECT_EQ(dos::JoinSlashComponents(parts, 1, 2), "/spool");
  EXPECT_EQ(dos::JoinSlashComponents(parts, 0, 0), "/");
}

// Links as a table: a path that resolves, to what it resolves.
dos::RealPathOf Links(std::map<std::string, std::string> real) {
  // The table is captured by copy because the returned function outlives the parameter. An empty
  // string means that the path does not resolve.
  return [real](const std::string& path) {
    auto it = real.find(path);
    return it == real.end() ? std::string() : it->second;
  };
}

TEST(HostPathText, LinksAreResolvedAsFarAsThePathExists) {
  const dos::RealPathOf real =
      Links({{"/", "/"}, {"/spool", "/srv/spool"}, {"/spool/in", "/srv/spool/in"}});
  // The longest part in the table is "/spool/in", which becomes /srv/spool/in; "new" and "deeper"
  // follow as they were written.
  EXPECT_EQ(dos::CanonicalComponents("/spool/in/new/deeper", real),
            (Parts{"srv", "spool", "in", "new", "deeper"}));
  EXPECT_EQ(dos::CanonicalComponents("/spool", real), (Parts{"srv", "spool"}));
  EXPECT_EQ(dos::CanonicalComponents("/none/x", real), (Parts{"none", "x"}));
  // Here not even "/" resolves, and the path still keeps its own components.
  EXPECT_EQ(dos::CanonicalComponents("/none", Links({})), (Parts{"none"}));
}

TEST(HostPathText, TheDriveThatHoldsThePathWithTheMostComponents) {
  const dos::RealPathOf real =
      Links({{"/", "/"}, {"/srv", "/srv"}, {"/srv/spool", "/srv/spool"}, {"/link", "/srv/spool"}});
  struct Case {
    std::map<char, std::string> drives;
    Parts parts;
    char letter;
    size_t depth;
  };
  // Whole components are compared, not text: "/srv/spool" begins "/srv/spoolx" as a string, yet D:
  // wins there with depth 1. When two drives share a folder, the lower letter is expected. A drive
  // whose folder does not resolve, such as /gone, holds nothing.
  const Case cases[] = {
      {{{'C', "/"}, {'D', "/srv"}, {'S', "/srv/spool"}}, {"srv", "spool", "in"}, 'S', 2},
      {{{'C', "/"}, {'D', "/srv"}, {'S', "/srv/spool"}}, {"srv", "spoolx"}, 'D', 1},
      {{{'C', "/"}}, {"var"}, 'C', 0},
      {{{'S', "/link"}}, {"srv", "spool"}, 'S', 2},  // the folder with its links resolved
      {{{'D', "/srv"}, {'E', "/srv"}}, {"srv", "in"}, 'D', 1},
      {{{'D', "/srv"}, {'G', "/gone"}}, {"var"}, 0, 0},
      {{{'S', "/srv/spool"}}, {"srv"}, 0, 0},  // a folder below the path does not hold it
  };
  for (const Case& c : cases) {
    // No case expects 99, so a depth that was never set fails the check below.
    size_t depth = 99;
    EXPECT_EQ(dos::DriveHoldingComponents(c.drives, c.parts, real, depth), c.letter)
        << dos::JoinSlashComponents(c.parts, 0, c.parts.size());
    // Without a drive the depth has no meaning, so it is not checked.
    if (c.letter != 0) {
      EXPECT_EQ(depth, c.depth);
    }
  }
}

// The sentences are compared whole, so any change of wording must be made here too.
TEST(HostPathText, RefusalsSayWhyAndWhatToDo) {
  EXPECT_EQ(dos::NoDriveRefusal("/elsewhere/in"),
            "No drive letter holds /elsewhere/in: map a drive letter to the folder "
            "(TARNWICK_DRIVE_S=/elsewhere/in) and give S:.");
  EXPECT_EQ(dos::NoDosNameRefusal("/srv/a.b.c", "a.b.c"),
            "Cannot take /srv/a.b.c: the name \"a.b.c\" has no DOS name that leads back to it; "
            "map a drive letter to the folder (TARNWICK_DRIVE_S=/srv/a.b.c) and give S:.");
  EXPECT_EQ(dos::OtherFolderRefusal("/srv/Out", "C:\\SRV\\OUT"),
            "Cannot take /srv/Out: its DOS path C:\\SRV\\OUT names another folder; map a drive "
            "letter to the folder (TARNWICK_DRIVE_S=/srv/Out) and give S:.");
}

}  // namespace
