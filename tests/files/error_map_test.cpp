// The file layer's own code tables: the refusals of create, rename and
// delete as error numbers.
#include "files/error_map.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(ErrorMap, CreateRenameDeleteTables) {
  EXPECT_EQ(files::CreateNumber(5, {true, 82}), 67);
  EXPECT_EQ(files::CreateNumber(5, {false, 0}), 67);
  EXPECT_EQ(files::CreateNumber(5, {true, 5}), 75);
  EXPECT_EQ(files::CreateNumber(2, {true, 2}), 53);
  EXPECT_EQ(files::CreateNumber(3, {true, 3}), 75);
  // No handle left for a new file is said as such.
  EXPECT_EQ(files::CreateNumber(4, {true, 4}), 67);

  const std::pair<uint16_t, uint8_t> rename[] = {{2, 53}, {3, 76}, {5, 58}, {17, 74},
                                                 {4, 5},  {1, 5},  {18, 5}};
  for (auto [code, number] : rename) EXPECT_EQ(files::RenameNumber(code), number) << code;

  EXPECT_EQ(files::DeleteNumber(5), 75);
  EXPECT_EQ(files::DeleteNumber(2), 53);
  EXPECT_EQ(files::DeleteNumber(3), 53);
}

}  // namespace
