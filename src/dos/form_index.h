// The names of one host folder by their DOS forms: a map sorted by form,
// which a search walks in order, and a hash index into it, so that a lookup
// of one name costs a hash and not a walk down a tree of every name in the
// folder. Several host names may share a form; they are kept in byte order,
// and the one a form stands for is the name that is the form byte for byte,
// else the first.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dos {

// The bytes a host name's form was made from. A host whose names are in
// another encoding keeps the bytes beside the name and gives an overload
// of its own, found where its name type is declared.
inline const std::string& NameBytes(const std::string& name) { return name; }

template <class Name>
class FormIndex {
 public:
  // DOS form to the host names that have it, in byte order.
  using Listing = std::map<std::string, std::vector<Name>>;

  FormIndex() = default;
  // Move-only: a copy's index would point into the listing it was copied
  // from.
  FormIndex(FormIndex&&) = default;
  FormIndex& operator=(FormIndex&&) = default;
  FormIndex(const FormIndex&) = delete;
  FormIndex& operator=(const FormIndex&) = delete;

  const Listing& sorted() const { return sorted_; }

  // The host names of a form; null when the folder has none.
  const std::vector<Name>* Find(const std::string& form) const {
    auto it = index_.find(form);
    return it == index_.end() ? nullptr : &it->second->second;
  }

  // A name the folder gained, once.
  void Add(const std::string& form, Name name) {
    auto it = index_.find(form);
    auto at = it != index_.end() ? it->second : sorted_.end();
    if (at == sorted_.end()) {
      at = sorted_.emplace(form, std::vector<Name>{}).first;
      index_.emplace(form, at);
    }
    std::vector<Name>& names = at->second;
    const std::string& bytes = NameBytes(name);
    auto pos =
        std::lower_bound(names.begin(), names.end(), bytes,
                         [](const Name& n, const std::string& b) { return NameBytes(n) < b; });
    if (pos == names.end() || NameBytes(*pos) != bytes) names.insert(pos, std::move(name));
  }

  // A name the folder lost, by its bytes.
  void Remove(const std::string& form, const std::string& bytes) {
    auto it = index_.find(form);
    if (it == index_.end()) return;
    std::vector<Name>& names = it->second->second;
    std::erase_if(names, [&](const Name& n) { return NameBytes(n) == bytes; });
    if (names.empty()) {
      sorted_.erase(it->second);
      index_.erase(it);
    }
  }

  // A whole folder read at once: every name in the order the host gives
  // them, then Finish, which sorts each form's names and builds the index.
  void Collect(const std::string& form, Name name) { sorted_[form].push_back(std::move(name)); }
  void Finish() {
    for (auto& [form, names] : sorted_) {
      std::sort(names.begin(), names.end(),
                [](const Name& a, const Name& b) { return NameBytes(a) < NameBytes(b); });
    }
    index_.clear();
    index_.reserve(sorted_.size());
    for (auto it = sorted_.begin(); it != sorted_.end(); ++it) index_.emplace(it->first, it);
  }

  // The name a form stands for among the names that have it (not empty).
  static const Name& Chosen(const std::string& form, const std::vector<Name>& names) {
    for (const Name& n : names) {
      if (NameBytes(n) == form) return n;
    }
    return names.front();
  }

 private:
  Listing sorted_;
  std::unordered_map<std::string, typename Listing::iterator> index_;
};

}  // namespace dos
