// The names of one host folder by their DOS forms, in one flat array of
// fixed slots. A form is at most 12 bytes (8.3) and is kept in its slot; a
// host name that is its form byte for byte is not kept a second time where
// the name type is the form's own (a spool of DOS names needs nothing per
// name beyond its slot). The slots are linked in form order, which a search
// walks, under a treap (a search tree kept balanced by pseudo-random
// priorities) that finds where a form goes or where a walk begins, and an
// open-addressing hash table finds a form in one look. An add or a remove
// costs O(log n); the array is packed again when half of it is free, so a
// listing that empties gives its memory back. Several host names may share
// a form; they are kept in byte order, and the one a form stands for is the
// name that is the form byte for byte, else the first.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace dos {

// The bytes a host name's form was made from. A host whose names are in
// another encoding keeps the bytes beside the name and gives an overload
// of its own, found where its name type is declared.
inline const std::string& NameBytes(const std::string& name) { return name; }

template <class Name>
class FormIndex {
  static constexpr uint32_t kNil = 0xFFFFFFFFu;
  static constexpr size_t kFormBytes = 12;
  // A name whose bytes are its form can be made again from the form alone.
  static constexpr bool kFormIsName = std::is_same_v<Name, std::string>;
  // Slot::names: this flag when one of the names is the form byte for byte,
  // and the index of the form's list of other names (kNoList: none).
  static constexpr uint32_t kExact = 0x80000000u;
  static constexpr uint32_t kNoList = 0x7FFFFFFFu;
  // Below this many slots the array is never packed again.
  static constexpr size_t kPackFloor = 256;

  struct Slot {
    char form[kFormBytes];  // padded with NULs, which no form holds
    uint32_t left;
    uint32_t right;
    uint32_t next;  // the next form in order (a free slot: the next free one)
    uint32_t names;
  };

 public:
  // The host names of one form: a view into the index, good until the
  // index next changes.
  class Hosts {
   public:
    Hosts() = default;
    explicit operator bool() const { return index_ != nullptr; }
    // Whether one of the names is the form byte for byte.
    bool exact() const { return (index_->slots_[slot_].names & kExact) != 0; }
    size_t size() const {
      const std::vector<Name>* list = index_->ListOf(slot_);
      const size_t listed = list ? list->size() : 0;
      return kFormIsName && exact() ? listed + 1 : listed;
    }
    // The names, in byte order.
    std::vector<Name> names() const {
      const std::vector<Name>* list = index_->ListOf(slot_);
      std::vector<Name> all;
      if (list) all = *list;
      if constexpr (kFormIsName) {
        if (exact()) {
          std::string form = index_->FormOf(slot_);
          all.insert(std::lower_bound(all.begin(), all.end(), form), std::move(form));
        }
      }
      return all;
    }

   private:
    friend class FormIndex;
    Hosts(const FormIndex* index, uint32_t slot) : index_(index), slot_(slot) {}
    const FormIndex* index_ = nullptr;
    uint32_t slot_ = kNil;
  };

  // One form of the walk and its names.
  struct Entry {
    std::string first;
    Hosts second;
  };

  // Walks the forms in order. Good until the index next changes.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = const Entry*;
    using reference = const Entry&;

    const_iterator() = default;
    const Entry& operator*() const { return entry_; }
    const Entry* operator->() const { return &entry_; }
    const_iterator& operator++() {
      Go(index_->slots_[slot_].next);
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++*this;
      return was;
    }
    bool operator==(const const_iterator& o) const { return slot_ == o.slot_; }

   private:
    friend class FormIndex;
    const_iterator(const FormIndex* index, uint32_t slot) : index_(index) { Go(slot); }
    void Go(uint32_t slot) {
      slot_ = slot;
      if (slot == kNil) return;
      const char* form = index_->slots_[slot].form;
      entry_.first.assign(form, FormLength(form));
      entry_.second = Hosts(index_, slot);
    }
    const FormIndex* index_ = nullptr;
    uint32_t slot_ = kNil;
    Entry entry_;
  };

  // The index is its own sorted listing: a map-like walk of form to names.
  using Listing = FormIndex;
  using key_type = std::string;
  using mapped_type = Hosts;
  using value_type = Entry;
  using iterator = const_iterator;

  FormIndex() = default;
  // Move-only: views and walks point at the index they came from.
  FormIndex(FormIndex&& o) noexcept { *this = std::move(o); }
  FormIndex& operator=(FormIndex&& o) noexcept {
    if (this != &o) {
      slots_ = std::move(o.slots_);
      lists_ = std::move(o.lists_);
      free_lists_ = std::move(o.free_lists_);
      table_ = std::move(o.table_);
      root_ = std::exchange(o.root_, kNil);
      head_ = std::exchange(o.head_, kNil);
      free_ = std::exchange(o.free_, kNil);
      count_ = std::exchange(o.count_, 0);
      collecting_ = std::exchange(o.collecting_, false);
      o.slots_.clear();
      o.lists_.clear();
      o.free_lists_.clear();
      o.table_.clear();
    }
    return *this;
  }
  FormIndex(const FormIndex&) = delete;
  FormIndex& operator=(const FormIndex&) = delete;

  const Listing& sorted() const { return *this; }

  // The number of forms.
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const_iterator begin() const { return const_iterator(this, head_); }
  const_iterator end() const { return const_iterator(this, kNil); }
  // The first form at or after `key`, and the first after it.
  const_iterator lower_bound(std::string_view key) const { return Seek(key, false); }
  const_iterator upper_bound(std::string_view key) const { return Seek(key, true); }

  // Whether the folder has a name of the form: 1 or 0, as a map says.
  size_t count(std::string_view form) const { return Find(form) ? 1 : 0; }

  // The host names of a form; empty when the folder has none.
  Hosts Find(std::string_view form) const {
    char key[kFormBytes];
    if (!Pad(form, key)) return {};
    const uint32_t slot = Locate(key);
    return slot == kNil ? Hosts() : Hosts(this, slot);
  }

  // A name the folder gained, once.
  void Add(const std::string& form, Name name) {
    char key[kFormBytes];
    if (!Pad(form, key)) return;
    const bool exact = NameBytes(name) == form;
    uint32_t slot = Locate(key);
    if (slot == kNil) {
      slot = NewSlot(key);
      if (exact) slots_[slot].names |= kExact;
      if (!exact || !kFormIsName) SetList(slot, NewList(std::move(name)));
      Link(slot);
      return;
    }
    if (exact) {
      // Once: a name of the same bytes is there already.
      if (slots_[slot].names & kExact) return;
      slots_[slot].names |= kExact;
      if constexpr (kFormIsName) return;
    }
    if (ListIndex(slot) == kNoList) {
      SetList(slot, NewList(std::move(name)));
      return;
    }
    std::vector<Name>& names = lists_[ListIndex(slot)];
    const std::string& bytes = NameBytes(name);
    auto pos = std::lower_bound(names.begin(), names.end(), bytes, ByteOrder());
    if (pos == names.end() || NameBytes(*pos) != bytes) names.insert(pos, std::move(name));
  }

  // A name the folder lost, by its bytes.
  void Remove(const std::string& form, const std::string& bytes) {
    char key[kFormBytes];
    if (!Pad(form, key)) return;
    const uint32_t slot = Locate(key);
    if (slot == kNil) return;
    const bool exact = bytes == form;
    if (exact) {
      if (!(slots_[slot].names & kExact)) return;
      slots_[slot].names &= ~kExact;
    }
    if (!exact || !kFormIsName) {
      const uint32_t list = ListIndex(slot);
      if (list != kNoList) {
        std::vector<Name>& names = lists_[list];
        auto pos = std::lower_bound(names.begin(), names.end(), bytes, ByteOrder());
        if (pos != names.end() && NameBytes(*pos) == bytes) names.erase(pos);
        if (names.empty()) {
          FreeList(list);
          SetList(slot, kNoList);
        }
      }
    }
    if (slots_[slot].names == kNoList) Unlink(slot, key);
  }

  // A whole folder read at once: every name in the order the host gives
  // them, then Finish, which sorts the forms, joins the names of each and
  // builds the tree and the table. Nothing else is asked of the index in
  // between.
  void Collect(const std::string& form, Name name) {
    char key[kFormBytes];
    if (!Pad(form, key)) return;
    if (!collecting_) {
      // What the index holds already is sorted in with the new names.
      Gather();
      collecting_ = true;
    }
    Slot slot{};
    std::memcpy(slot.form, key, kFormBytes);
    slot.names = kNoList;
    const bool exact = NameBytes(name) == form;
    if (exact) slot.names |= kExact;
    slots_.push_back(slot);
    if (!exact || !kFormIsName) {
      SetList(static_cast<uint32_t>(slots_.size() - 1), NewList(std::move(name)));
    }
  }
  void Finish() {
    if (!collecting_) Gather();
    collecting_ = false;
    std::sort(slots_.begin(), slots_.end(),
              [](const Slot& a, const Slot& b) { return Order(a.form, b.form) < 0; });
    // The names of one form, told apart, joined in one slot.
    size_t kept = 0;
    for (size_t i = 0; i < slots_.size(); ++i) {
      if (kept > 0 && Same(slots_[kept - 1].form, slots_[i].form)) {
        Join(static_cast<uint32_t>(kept - 1), static_cast<uint32_t>(i));
      } else {
        slots_[kept++] = slots_[i];
      }
    }
    slots_.resize(kept);
    for (size_t i = 0; i < kept; ++i) {
      const uint32_t list = ListIndex(static_cast<uint32_t>(i));
      if (list == kNoList || lists_[list].size() < 2) continue;
      std::vector<Name>& names = lists_[list];
      std::sort(names.begin(), names.end(),
                [](const Name& a, const Name& b) { return NameBytes(a) < NameBytes(b); });
      names.erase(std::unique(names.begin(), names.end(),
                              [](const Name& a, const Name& b) {
                                return NameBytes(a) == NameBytes(b);
                              }),
                  names.end());
    }
    Build();
  }

  // The name a form stands for among the names that have it (not empty).
  static Name Chosen(const std::string& form, const Hosts& hosts) {
    const FormIndex& index = *hosts.index_;
    const std::vector<Name>* list = index.ListOf(hosts.slot_);
    if (hosts.exact()) {
      if constexpr (kFormIsName) {
        return form;
      } else {
        for (const Name& n : *list) {
          if (NameBytes(n) == form) return n;
        }
      }
    }
    return list->front();
  }

 private:
  struct ByteOrder {
    bool operator()(const Name& n, const std::string& b) const { return NameBytes(n) < b; }
  };

  // A form's first eight bytes and its last four as numbers whose order is
  // the bytes' order (unsigned, as std::string compares them).
  static uint64_t High(const char* form) {
    uint64_t v;
    std::memcpy(&v, form, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
  }
  static uint32_t Low(const char* form) {
    uint32_t v;
    std::memcpy(&v, form + 8, 4);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
    return v;
  }
  // Two padded forms in byte order: below, at or above 0.
  static int Order(const char* a, const char* b) {
    const uint64_t ha = High(a), hb = High(b);
    if (ha != hb) return ha < hb ? -1 : 1;
    const uint32_t la = Low(a), lb = Low(b);
    return la < lb ? -1 : la > lb ? 1 : 0;
  }
  static bool Same(const char* a, const char* b) { return High(a) == High(b) && Low(a) == Low(b); }
  static size_t FormLength(const char* form) {
    // The padding is the value's trailing zero bytes.
    if (const uint32_t low = Low(form)) {
      return kFormBytes - static_cast<size_t>(std::countr_zero(low)) / 8;
    }
    if (const uint64_t high = High(form))
      return 8 - static_cast<size_t>(std::countr_zero(high)) / 8;
    return 0;
  }
  // A form in its slot's shape; false when it is longer than any form.
  static bool Pad(std::string_view form, char* key) {
    if (form.size() > kFormBytes) return false;
    std::memset(key, 0, kFormBytes);
    std::memcpy(key, form.data(), form.size());
    return true;
  }
  std::string FormOf(uint32_t slot) const {
    const char* form = slots_[slot].form;
    return std::string(form, FormLength(form));
  }

  static uint64_t HashOf(const char* key) {
    uint64_t low = 0;
    uint32_t high = 0;
    std::memcpy(&low, key, 8);
    std::memcpy(&high, key + 8, 4);
    uint64_t h = low ^ (uint64_t{high} * 0x9E3779B97F4A7C15ull);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
  }
  // A slot's treap priority, from its number: a bijection, so no two slots
  // share one, and unrelated to the order of the forms.
  static uint32_t Priority(uint32_t slot) {
    uint32_t h = slot ^ 0x5BD1E995u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
  }

  uint32_t ListIndex(uint32_t slot) const { return slots_[slot].names & kNoList; }
  const std::vector<Name>* ListOf(uint32_t slot) const {
    const uint32_t list = ListIndex(slot);
    return list == kNoList ? nullptr : &lists_[list];
  }
  void SetList(uint32_t slot, uint32_t list) {
    slots_[slot].names = (slots_[slot].names & kExact) | list;
  }
  uint32_t NewList(Name name) {
    if (!free_lists_.empty()) {
      const uint32_t list = free_lists_.back();
      free_lists_.pop_back();
      lists_[list].push_back(std::move(name));
      return list;
    }
    lists_.emplace_back();
    lists_.back().push_back(std::move(name));
    return static_cast<uint32_t>(lists_.size() - 1);
  }
  void FreeList(uint32_t list) {
    std::vector<Name>().swap(lists_[list]);
    free_lists_.push_back(list);
  }
  // The names of slot `from`, a second reading of the form of slot `to`,
  // moved to `to`.
  void Join(uint32_t to, uint32_t from) {
    slots_[to].names |= slots_[from].names & kExact;
    const uint32_t list = ListIndex(from);
    if (list == kNoList) return;
    if (ListIndex(to) == kNoList) {
      SetList(to, list);
      return;
    }
    std::vector<Name>& names = lists_[ListIndex(to)];
    for (Name& n : lists_[list]) names.push_back(std::move(n));
    FreeList(list);
  }

  // ---- The table: slot numbers plus one, 0 where none, at most half full.

  uint32_t Locate(const char* key) const {
    if (table_.empty()) return kNil;
    const size_t mask = table_.size() - 1;
    for (size_t at = HashOf(key) & mask;; at = (at + 1) & mask) {
      const uint32_t v = table_[at];
      if (v == 0) return kNil;
      if (Same(slots_[v - 1].form, key)) return v - 1;
    }
  }
  void Place(uint32_t slot) {
    const size_t mask = table_.size() - 1;
    size_t at = HashOf(slots_[slot].form) & mask;
    while (table_[at] != 0) at = (at + 1) & mask;
    table_[at] = slot + 1;
  }
  void Displace(uint32_t slot) {
    const size_t mask = table_.size() - 1;
    size_t at = HashOf(slots_[slot].form) & mask;
    while (table_[at] != slot + 1) at = (at + 1) & mask;
    // The entries after it that would no longer be found move up.
    for (size_t next = (at + 1) & mask; table_[next] != 0; next = (next + 1) & mask) {
      const size_t home = HashOf(slots_[table_[next] - 1].form) & mask;
      const bool stays = at <= next ? (at < home && home <= next) : (at < home || home <= next);
      if (stays) continue;
      table_[at] = table_[next];
      at = next;
    }
    table_[at] = 0;
  }
  void Rehash() {
    size_t size = 16;
    while (size < 2 * static_cast<size_t>(count_)) size *= 2;
    // A new array, so that a smaller table gives the old one's memory back.
    std::vector<uint32_t>(size, 0).swap(table_);
    for (uint32_t s = head_; s != kNil; s = slots_[s].next) Place(s);
  }

  // ---- The tree and the walk

  // The first slot whose form is at or after `key` (after it: `strict`).
  const_iterator Seek(std::string_view key, bool strict) const {
    // A key that could be a form is compared in its slot's shape; any other
    // as text.
    char padded[kFormBytes];
    const bool plain = Pad(key, padded) && std::memchr(key.data(), 0, key.size()) == nullptr;
    uint32_t found = kNil;
    for (uint32_t t = root_; t != kNil;) {
      const char* form = slots_[t].form;
      const int c =
          plain ? Order(form, padded) : std::string_view(form, FormLength(form)).compare(key);
      if (c > 0 || (c == 0 && !strict)) {
        found = t;
        t = slots_[t].left;
      } else {
        t = slots_[t].right;
      }
    }
    return const_iterator(this, found);
  }
  // The last slot whose form comes before `key`; kNil when none.
  uint32_t Before(const char* key) const {
    uint32_t found = kNil;
    for (uint32_t t = root_; t != kNil;) {
      if (Order(slots_[t].form, key) < 0) {
        found = t;
        t = slots_[t].right;
      } else {
        t = slots_[t].left;
      }
    }
    return found;
  }
  uint32_t Insert(uint32_t t, uint32_t slot) {
    if (t == kNil) return slot;
    if (Order(slots_[slot].form, slots_[t].form) < 0) {
      const uint32_t left = Insert(slots_[t].left, slot);
      slots_[t].left = left;
      if (Priority(left) > Priority(t)) {
        slots_[t].left = slots_[left].right;
        slots_[left].right = t;
        return left;
      }
    } else {
      const uint32_t right = Insert(slots_[t].right, slot);
      slots_[t].right = right;
      if (Priority(right) > Priority(t)) {
        slots_[t].right = slots_[right].left;
        slots_[right].left = t;
        return right;
      }
    }
    return t;
  }
  // Two trees as one, every form of `a` before every form of `b`.
  uint32_t Merge(uint32_t a, uint32_t b) {
    if (a == kNil) return b;
    if (b == kNil) return a;
    if (Priority(a) > Priority(b)) {
      const uint32_t right = Merge(slots_[a].right, b);
      slots_[a].right = right;
      return a;
    }
    const uint32_t left = Merge(a, slots_[b].left);
    slots_[b].left = left;
    return b;
  }
  uint32_t Erase(uint32_t t, const char* key) {
    const int c = Order(key, slots_[t].form);
    if (c == 0) return Merge(slots_[t].left, slots_[t].right);
    if (c < 0) {
      const uint32_t left = Erase(slots_[t].left, key);
      slots_[t].left = left;
    } else {
      const uint32_t right = Erase(slots_[t].right, key);
      slots_[t].right = right;
    }
    return t;
  }

  uint32_t NewSlot(const char* key) {
    uint32_t slot = free_;
    if (slot != kNil) {
      free_ = slots_[slot].next;
    } else {
      slot = static_cast<uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    Slot& s = slots_[slot];
    std::memcpy(s.form, key, kFormBytes);
    s.left = s.right = s.next = kNil;
    s.names = kNoList;
    return slot;
  }
  // A new slot into the walk, the tree and the table.
  void Link(uint32_t slot) {
    const uint32_t before = Before(slots_[slot].form);
    uint32_t& after = before == kNil ? head_ : slots_[before].next;
    slots_[slot].next = after;
    after = slot;
    root_ = Insert(root_, slot);
    ++count_;
    if (2 * static_cast<size_t>(count_) > table_.size()) {
      Rehash();
    } else {
      Place(slot);
    }
  }
  // A slot whose last name went, out of the walk, the tree and the table.
  void Unlink(uint32_t slot, const char* key) {
    const uint32_t before = Before(key);
    (before == kNil ? head_ : slots_[before].next) = slots_[slot].next;
    root_ = Erase(root_, key);
    Displace(slot);
    slots_[slot].next = free_;
    free_ = slot;
    --count_;
    if (slots_.size() > kPackFloor && 2 * static_cast<size_t>(count_) < slots_.size()) {
      Gather();
      Build();
    }
  }

  // Leaves the slots in use, in form order, alone in an array of their
  // size, and their lists likewise; the tree and the table are to be built.
  void Gather() {
    std::vector<Slot> slots;
    slots.reserve(count_);
    std::vector<std::vector<Name>> lists;
    for (uint32_t s = head_; s != kNil; s = slots_[s].next) {
      Slot slot = slots_[s];
      const uint32_t list = ListIndex(s);
      if (list != kNoList) {
        slot.names = (slot.names & kExact) | static_cast<uint32_t>(lists.size());
        lists.push_back(std::move(lists_[list]));
      }
      slots.push_back(slot);
    }
    slots_ = std::move(slots);
    lists_ = std::move(lists);
    free_lists_.clear();
    table_.clear();
    free_ = kNil;
    root_ = kNil;
    head_ = kNil;
    count_ = 0;
  }
  // The walk, the tree and the table of sorted slots, none of them free.
  void Build() {
    count_ = static_cast<uint32_t>(slots_.size());
    head_ = count_ == 0 ? kNil : 0;
    // The tree at once from the sorted slots: each slot takes as its left
    // subtree the slots of lower priority just before it.
    std::vector<uint32_t> spine;
    for (uint32_t i = 0; i < count_; ++i) {
      Slot& s = slots_[i];
      s.next = i + 1 < count_ ? i + 1 : kNil;
      s.left = s.right = kNil;
      while (!spine.empty() && Priority(spine.back()) < Priority(i)) {
        s.left = spine.back();
        spine.pop_back();
      }
      if (!spine.empty()) slots_[spine.back()].right = i;
      spine.push_back(i);
    }
    root_ = spine.empty() ? kNil : spine.front();
    Rehash();
  }

  std::vector<Slot> slots_;
  std::vector<std::vector<Name>> lists_;
  std::vector<uint32_t> free_lists_;
  std::vector<uint32_t> table_;
  uint32_t root_ = kNil;
  uint32_t head_ = kNil;
  uint32_t free_ = kNil;
  uint32_t count_ = 0;
  bool collecting_ = false;
};

}  // namespace dos
