// The names of a folder by their DOS forms: which host name a form stands
// for, the byte order of the names that share a form, and a listing that
// stays right through the changes made to it and through a move.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dos/form_index.h"

namespace {

using Index = dos::FormIndex<std::string>;
using Names = std::vector<std::string>;

TEST(FormIndex, TheExactNameElseTheFirstInByteOrder) {
  struct Case {
    std::string form;
    Names names;
    std::string chosen;
  };
  const Case cases[] = {
      {"OUT", {"OUT", "Out", "out"}, "OUT"},
      {"OUT", {"Out", "out"}, "Out"},
      {"OUT", {"Out", "OUT", "out"}, "OUT"},  // an exact name anywhere wins
      {"LONGFILE.NAM", {"LongFileName", "longfilename.txt"}, "LongFileName"},
      {"A.TXT", {"a.txt"}, "a.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(Index::Chosen(c.form, c.names), c.chosen) << c.form;
}

TEST(FormIndex, ChangesKeepEachFormsNamesInByteOrderOnce) {
  Index index;
  index.Add("OUT", "out");
  index.Add("OUT", "OUT");
  index.Add("OUT", "Out");
  index.Add("OUT", "out");  // told twice (the host and the machine itself)
  index.Add("A.TXT", "a.txt");
  ASSERT_NE(index.Find("OUT"), nullptr);
  EXPECT_EQ(*index.Find("OUT"), (Names{"OUT", "Out", "out"}));

  index.Remove("OUT", "Out");
  EXPECT_EQ(*index.Find("OUT"), (Names{"OUT", "out"}));
  index.Remove("OUT", "gone");  // a name the listing never had
  index.Remove("NONE", "none");
  EXPECT_EQ(*index.Find("OUT"), (Names{"OUT", "out"}));

  // A form whose last name goes is gone from the index and the listing.
  index.Remove("OUT", "OUT");
  index.Remove("OUT", "out");
  EXPECT_EQ(index.Find("OUT"), nullptr);
  ASSERT_EQ(index.sorted().size(), 1u);
  EXPECT_EQ(index.sorted().begin()->first, "A.TXT");

  // ... and comes back with a name of it.
  index.Add("OUT", "Out");
  EXPECT_EQ(*index.Find("OUT"), (Names{"Out"}));
}

TEST(FormIndex, AFolderReadAtOnceIsTheSameAsOneNameAtATime) {
  const std::vector<std::pair<std::string, std::string>> read = {
      {"OUT", "out"}, {"B.TXT", "b.txt"}, {"OUT", "OUT"}, {"A.TXT", "A.txt"}, {"OUT", "Out"}};
  Index whole;
  for (const auto& [form, name] : read) whole.Collect(form, name);
  whole.Finish();
  Index one_by_one;
  for (auto it = read.rbegin(); it != read.rend(); ++it) one_by_one.Add(it->first, it->second);
  EXPECT_EQ(whole.sorted(), one_by_one.sorted());
  for (const auto& [form, name] : read) {
    ASSERT_NE(whole.Find(form), nullptr) << form;
    EXPECT_EQ(*whole.Find(form), *one_by_one.Find(form)) << form;
  }
  // The listing walks the forms in order.
  Names forms;
  for (const auto& [form, names] : whole.sorted()) forms.push_back(form);
  EXPECT_EQ(forms, (Names{"A.TXT", "B.TXT", "OUT"}));
}

TEST(FormIndex, AMovedIndexFindsAndChangesItsOwnListing) {
  Index first;
  for (int i = 0; i < 50; ++i) {
    const std::string n = std::to_string(i);
    first.Collect(std::string("F").append(n), std::string("f").append(n));
  }
  first.Finish();
  Index moved = std::move(first);
  Index assigned;
  assigned = std::move(moved);
  ASSERT_NE(assigned.Find("F7"), nullptr);
  EXPECT_EQ(*assigned.Find("F7"), (Names{"f7"}));
  assigned.Remove("F7", "f7");
  EXPECT_EQ(assigned.Find("F7"), nullptr);
  EXPECT_EQ(assigned.sorted().count("F7"), 0u);
  EXPECT_EQ(assigned.sorted().size(), 49u);
}

// A host whose names are in another encoding: its names are ordered and
// matched by the bytes their forms were made from.
struct Wide {
  std::string bytes;
  std::wstring text;
  bool operator==(const Wide&) const = default;
};
const std::string& NameBytes(const Wide& name) { return name.bytes; }

TEST(FormIndex, NamesOfAnotherEncodingGoByTheirBytes) {
  dos::FormIndex<Wide> index;
  index.Add("OUT", Wide{"out", L"out"});
  index.Add("OUT", Wide{"OUT", L"OUT"});
  index.Add("OUT", Wide{"OUT", L"OUT again"});  // the same bytes: once
  const std::vector<Wide>* names = index.Find("OUT");
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(names->size(), 2u);
  EXPECT_EQ(dos::FormIndex<Wide>::Chosen("OUT", *names).text, L"OUT");
  index.Remove("OUT", "OUT");
  EXPECT_EQ(dos::FormIndex<Wide>::Chosen("OUT", *index.Find("OUT")).text, L"out");
}

}  // namespace
