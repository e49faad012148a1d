// The listing index against a plain map of form to the set of its host
// names, over any run of adds, removes, lookups, walks and whole readings.
// Forms come from a small alphabet, so that they collide, share prefixes and
// fill the hash table's runs; names are the form itself or other bytes of
// the same form. After every step the index must say what the map says:
// the names of a form in byte order, the one it stands for, the walk in
// form order from any start.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "dos/form_index.h"
#include "fuzz_check.h"

namespace {

using Index = dos::FormIndex<std::string>;
using Model = std::map<std::string, std::set<std::string>>;

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t next() { return at < size ? data[at++] : 0; }
};

std::string FormFrom(Input& in) {
  static const char kAlphabet[] = "AB1\x8E.";
  const size_t length = 1 + in.next() % 12;
  std::string form;
  for (size_t i = 0; i < length; ++i) form.push_back(kAlphabet[in.next() % 5]);
  return form;
}

// A host name of the form: the form itself, or other bytes that have it.
std::string NameFrom(Input& in, const std::string& form) {
  const uint8_t how = in.next() % 4;
  if (how == 0) return form;
  std::string name = form;
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z' && (how & 1)) c = static_cast<char>(c + 0x20);
  }
  if (how >= 2) name += static_cast<char>('a' + in.next() % 3);
  return name;
}

void Check(const Index& index, const Model& model, const std::string& form) {
  const Index::Hosts hosts = index.Find(form);
  auto it = model.find(form);
  FUZZ_CHECK(static_cast<bool>(hosts) == (it != model.end()));
  if (!hosts) return;
  const std::vector<std::string> names = hosts.names();
  FUZZ_CHECK(names.size() == it->second.size());
  FUZZ_CHECK(std::equal(names.begin(), names.end(), it->second.begin()));
  const std::string chosen = Index::Chosen(form, hosts);
  FUZZ_CHECK(chosen == (it->second.count(form) ? form : *it->second.begin()));
}

void CheckWalk(const Index& index, const Model& model, const std::string& from, bool strict) {
  auto walk = strict ? index.upper_bound(from) : index.lower_bound(from);
  auto expect = strict ? model.upper_bound(from) : model.lower_bound(from);
  for (; expect != model.end(); ++expect, ++walk) {
    FUZZ_CHECK(walk != index.end());
    FUZZ_CHECK(walk->first == expect->first);
  }
  FUZZ_CHECK(walk == index.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  Index index;
  Model model;
  while (in.more()) {
    const uint8_t op = in.next() % 6;
    if (op == 0 || op == 1) {
      // Adds weigh double, so that the index grows past its packing floor.
      const std::string form = FormFrom(in);
      const std::string name = NameFrom(in, form);
      index.Add(form, name);
      model[form].insert(name);
      Check(index, model, form);
    } else if (op == 2) {
      const std::string form = FormFrom(in);
      const std::string name = NameFrom(in, form);
      index.Remove(form, name);
      auto it = model.find(form);
      if (it != model.end()) {
        it->second.erase(name);
        if (it->second.empty()) model.erase(it);
      }
      Check(index, model, form);
    } else if (op == 3) {
      Check(index, model, FormFrom(in));
    } else if (op == 4) {
      CheckWalk(index, model, FormFrom(in), in.next() & 1);
    } else {
      // A whole reading: names in any order, some twice, sorted in with
      // what the index holds.
      const size_t count = in.next() % 32;
      for (size_t i = 0; i < count; ++i) {
        const std::string form = FormFrom(in);
        const std::string name = NameFrom(in, form);
        index.Collect(form, name);
        model[form].insert(name);
      }
      index.Finish();
    }
    FUZZ_CHECK(index.size() == model.size());
  }
  CheckWalk(index, model, "", false);
  return 0;
}
