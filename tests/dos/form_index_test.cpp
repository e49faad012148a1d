// The names of a folder by their DOS forms: which host name a form stands
// for, the byte order of the names that share a form, and a listing that
// stays right through the changes made to it, through a move and through
// the packing of its array as it empties.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dos/form_index.h"

namespace {

using Index = dos::FormIndex<std::string>;
using Names = std::vector<std::string>;

// The walk as a plain map, to hold against a model.
std::map<std::string, Names> Walk(const Index& index) {
  std::map<std::string, Names> seen;
  for (const auto& [form, names] : index.sorted()) {
    EXPECT_TRUE(seen.emplace(form, names.names()).second) << "walked twice: " << form;
  }
  return seen;
}

Names NamesOf(const Index& index, const std::string& form) {
  const Index::Hosts hosts = index.Find(form);
  return hosts ? hosts.names() : Names{};
}

TEST(FormIndex, TheExactNameElseTheFirstInByteOrder) {
  struct Case {
    std::string form;
    Names added;  // in the order the folder told of them
    std::string chosen;
  };
  const Case cases[] = {
      {"OUT", {"OUT", "Out", "out"}, "OUT"},
      {"OUT", {"Out", "out"}, "Out"},
      {"OUT", {"out", "Out"}, "Out"},
      {"OUT", {"Out", "OUT", "out"}, "OUT"},  // an exact name anywhere wins
      {"OUT", {"out", "Out", "OUT"}, "OUT"},
      {"LONGFILE.NAM", {"longfilename.txt", "LongFileName"}, "LongFileName"},
      {"A.TXT", {"a.txt"}, "a.txt"},
      {"A.TXT", {"A.TXT"}, "A.TXT"},
  };
  for (const Case& c : cases) {
    for (const bool at_once : {false, true}) {
      Index index;
      for (const std::string& name : c.added) {
        if (at_once) {
          index.Collect(c.form, name);
        } else {
          index.Add(c.form, name);
        }
      }
      if (at_once) index.Finish();
      const Index::Hosts hosts = index.Find(c.form);
      ASSERT_TRUE(hosts) << c.form;
      EXPECT_EQ(Index::Chosen(c.form, hosts), c.chosen) << c.form << (at_once ? " read" : " added");
      EXPECT_EQ(hosts.size(), c.added.size()) << c.form;
    }
  }
}

TEST(FormIndex, ChangesKeepEachFormsNamesInByteOrderOnce) {
  Index index;
  index.Add("OUT", "out");
  index.Add("OUT", "OUT");
  index.Add("OUT", "Out");
  index.Add("OUT", "out");  // told twice (the host and the machine itself)
  index.Add("OUT", "OUT");
  index.Add("A.TXT", "a.txt");
  EXPECT_EQ(NamesOf(index, "OUT"), (Names{"OUT", "Out", "out"}));
  EXPECT_TRUE(index.Find("OUT").exact());

  // One of several goes: the others stay, and the choice moves on.
  index.Remove("OUT", "OUT");
  EXPECT_EQ(NamesOf(index, "OUT"), (Names{"Out", "out"}));
  EXPECT_FALSE(index.Find("OUT").exact());
  EXPECT_EQ(Index::Chosen("OUT", index.Find("OUT")), "Out");
  index.Remove("OUT", "gone");  // a name the listing never had
  index.Remove("OUT", "OUT");   // nor has any more
  index.Remove("NONE", "none");
  index.Remove("LONGER.THAN12", "longer.than12");  // no form is that long
  EXPECT_EQ(NamesOf(index, "OUT"), (Names{"Out", "out"}));

  // The exact name comes back among the others.
  index.Add("OUT", "OUT");
  EXPECT_EQ(Index::Chosen("OUT", index.Find("OUT")), "OUT");
  index.Remove("OUT", "Out");
  EXPECT_EQ(NamesOf(index, "OUT"), (Names{"OUT", "out"}));

  // A form whose last name goes is gone from the index and the walk.
  index.Remove("OUT", "out");
  index.Remove("OUT", "OUT");
  EXPECT_FALSE(index.Find("OUT"));
  EXPECT_EQ(index.size(), 1u);
  EXPECT_EQ(index.sorted().begin()->first, "A.TXT");

  // ... and comes back with a name of it.
  index.Add("OUT", "Out");
  EXPECT_EQ(NamesOf(index, "OUT"), (Names{"Out"}));
  EXPECT_FALSE(index.Find("OUT").exact());
}

TEST(FormIndex, AFolderReadAtOnceIsTheSameAsOneNameAtATime) {
  const std::vector<std::pair<std::string, std::string>> read = {
      {"OUT", "out"},     {"B.TXT", "b.txt"},      {"OUT", "OUT"},
      {"A.TXT", "A.txt"}, {"OUT", "Out"},          {"12345678.ABC", "12345678.ABC"},
      {"ABC.", "abc."},   {"\xE4.TXT", "\xE4.txt"}};
  Index whole;
  for (const auto& [form, name] : read) whole.Collect(form, name);
  whole.Finish();
  Index one_by_one;
  for (auto it = read.rbegin(); it != read.rend(); ++it) one_by_one.Add(it->first, it->second);
  EXPECT_EQ(Walk(whole), Walk(one_by_one));
  // The walk goes in byte order: a shorter form before its longer ones,
  // bytes from 80h after the letters.
  Names forms;
  for (const auto& [form, names] : whole.sorted()) forms.push_back(form);
  EXPECT_EQ(forms, (Names{"12345678.ABC", "A.TXT", "ABC.", "B.TXT", "OUT", "\xE4.TXT"}));

  // A folder read again over what the index holds joins the two.
  whole.Collect("OUT", "oUT");
  whole.Collect("C.TXT", "C.TXT");
  whole.Finish();
  EXPECT_EQ(NamesOf(whole, "OUT"), (Names{"OUT", "Out", "oUT", "out"}));
  EXPECT_EQ(NamesOf(whole, "C.TXT"), (Names{"C.TXT"}));
  EXPECT_EQ(whole.size(), 7u);
}

TEST(FormIndex, ASearchStartsAtTheFirstFormAtOrAfterItsKey) {
  Index index;
  for (const char* form : {"B", "BA", "BB.X", "C", "0001.MSG", "0002.MSG"}) index.Add(form, form);
  struct Case {
    std::string key;
    std::string lower;  // "" for the end
    std::string upper;
  };
  const Case cases[] = {
      {"", "0001.MSG", "0001.MSG"},
      {"0001.MSG", "0001.MSG", "0002.MSG"},
      {"0001", "0001.MSG", "0001.MSG"},
      {"B", "B", "BA"},
      {"BAA", "BB.X", "BB.X"},
      {"C", "C", ""},
      {"D", "", ""},
      {"BB.XXXXXXXXXXXXX", "C", "C"},  // longer than a form
  };
  for (const Case& c : cases) {
    auto lower = index.lower_bound(c.key);
    auto upper = index.upper_bound(c.key);
    EXPECT_EQ(lower == index.end() ? "" : lower->first, c.lower) << c.key;
    EXPECT_EQ(upper == index.end() ? "" : upper->first, c.upper) << c.key;
  }
  EXPECT_FALSE(index.Find("BB.XXXXXXXXXXXXX"));
}

// Adds and removes at random against a plain map of sets: the walk, the
// lookups and the choice stay the model's through growth of the table, the
// reuse of freed slots and the packing of the array as the index empties.
TEST(FormIndex, ManyChangesKeepTheWalkAndTheLookupsRight) {
  std::mt19937 random(21);
  Index index;
  std::map<std::string, Names> model;
  const auto form_of = [](int n) {
    return std::string("F").append(std::to_string(n)).append(".MSG");
  };
  const auto name_of = [&](int n, int variant) {
    std::string form = form_of(n);
    if (variant == 0) return form;
    std::string name = form;
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
      return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return variant == 1
               ? name
               : std::string("a long host name ").append(std::to_string(n)).append(".message");
  };
  const auto add = [&](int n, int variant) {
    const std::string form = form_of(n);
    const std::string name = name_of(n, variant);
    index.Add(form, name);
    Names& names = model[form];
    auto pos = std::lower_bound(names.begin(), names.end(), name);
    if (pos == names.end() || *pos != name) names.insert(pos, name);
  };
  const auto remove = [&](int n, int variant) {
    const std::string form = form_of(n);
    const std::string name = name_of(n, variant);
    index.Remove(form, name);
    auto it = model.find(form);
    if (it == model.end()) return;
    std::erase(it->second, name);
    if (it->second.empty()) model.erase(it);
  };
  const auto check = [&](const char* when) {
    ASSERT_EQ(index.size(), model.size()) << when;
    ASSERT_EQ(Walk(index), model) << when;
    for (const auto& [form, names] : model) {
      const Index::Hosts hosts = index.Find(form);
      ASSERT_TRUE(hosts) << form;
      const bool exact = std::find(names.begin(), names.end(), form) != names.end();
      EXPECT_EQ(Index::Chosen(form, hosts), exact ? form : names.front()) << form;
    }
  };

  for (int n = 0; n < 3000; ++n) {
    add(static_cast<int>(random() % 4000), static_cast<int>(random() % 3));
  }
  check("after the adds");
  for (int step = 0; step < 6000; ++step) {
    const int n = static_cast<int>(random() % 4000);
    const int variant = static_cast<int>(random() % 3);
    if (random() % 3 == 0) {
      add(n, variant);
    } else {
      remove(n, variant);
    }
  }
  check("after adds and removes");
  // Emptied one name at a time, with a look now and then.
  while (!model.empty()) {
    const auto it = std::next(model.begin(), static_cast<long>(random() % model.size()));
    const std::string form = it->first;
    const std::string name = it->second.back();
    index.Remove(form, name);
    std::erase(it->second, name);
    if (it->second.empty()) model.erase(it);
    if (model.size() % 97 == 0) check("while emptying");
  }
  EXPECT_TRUE(index.empty());
  EXPECT_TRUE(index.begin() == index.end());
  add(7, 0);
  check("an emptied index taking names again");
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
  EXPECT_EQ(NamesOf(assigned, "F7"), (Names{"f7"}));
  assigned.Remove("F7", "f7");
  EXPECT_FALSE(assigned.Find("F7"));
  EXPECT_EQ(assigned.size(), 49u);
  EXPECT_EQ(Walk(assigned).count("F7"), 0u);
  // What it was moved from is empty, and works as an empty index.
  EXPECT_TRUE(first.empty());  // NOLINT(bugprone-use-after-move)
  first.Add("A", "A");
  EXPECT_EQ(NamesOf(first, "A"), (Names{"A"}));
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
  using WideIndex = dos::FormIndex<Wide>;
  WideIndex index;
  index.Add("OUT", Wide{"out", L"out"});
  index.Add("OUT", Wide{"OUT", L"OUT"});
  index.Add("OUT", Wide{"OUT", L"OUT again"});  // the same bytes: once
  index.Add("OUT", Wide{"Out", L"Out"});
  ASSERT_TRUE(index.Find("OUT"));
  EXPECT_EQ(index.Find("OUT").size(), 3u);
  EXPECT_EQ(WideIndex::Chosen("OUT", index.Find("OUT")).text, L"OUT");
  index.Remove("OUT", "OUT");
  EXPECT_EQ(WideIndex::Chosen("OUT", index.Find("OUT")).text, L"Out");
  index.Remove("OUT", "Out");
  EXPECT_EQ(WideIndex::Chosen("OUT", index.Find("OUT")).text, L"out");
  index.Remove("OUT", "out");
  EXPECT_FALSE(index.Find("OUT"));

  WideIndex read;
  read.Collect("A.TXT", Wide{"a.txt", L"a.txt"});
  read.Collect("A.TXT", Wide{"A.TXT", L"A.TXT"});
  read.Finish();
  EXPECT_EQ(WideIndex::Chosen("A.TXT", read.Find("A.TXT")).text, L"A.TXT");
  EXPECT_EQ(read.Find("A.TXT").names(),
            (std::vector<Wide>{{"A.TXT", L"A.TXT"}, {"a.txt", L"a.txt"}}));
}

}  // namespace
