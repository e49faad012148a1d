#include "dos/new_files.h"

#include <algorithm>

namespace dos {

namespace {

// A forgotten record as a new one is, its texts emptied in their room: every
// field that Create does not set is set here as NewFile sets it.
void Renew(NewFile& file) {
  file.body = -1;
  file.published = false;
  file.removed = false;
  file.named_body = false;
  file.time_set = false;
  file.time_ns = 0;
  file.lost_bytes = false;
  file.lost = Status::Ok();
  file.lost_reason.clear();
}

}  // namespace

NewFile& NewFiles::Create(uint64_t folder, std::string_view name, std::string_view path,
                          uint8_t attribute, int64_t now_ns) {
  // The entry of the file forgotten last, and its record, are filled anew,
  // its texts in the room they had.
  Files::node_type node = std::move(spare_);
  std::unique_ptr<NewFile> file;
  if (node && node.mapped()) {
    file = std::move(node.mapped());
    Renew(*file);
  } else {
    node = Files::node_type();
    file = std::make_unique<NewFile>();
  }
  file->folder = folder;
  file->name.assign(name);
  file->path.assign(path);
  file->attribute = attribute;
  file->created_ns = now_ns;
  file->handles = 1;
  NewFile& made = *file;
  if (!node) {
    files_[{folder, std::string(name)}] = std::move(file);
    last_ = &made;
    return made;
  }
  node.key().first = folder;
  node.key().second.assign(name);
  node.mapped() = std::move(file);
  auto placed = files_.insert(std::move(node));
  if (!placed.inserted) placed.position->second = std::move(placed.node.mapped());
  last_ = &made;
  return made;
}

NewFile* NewFiles::Find(uint64_t folder, std::string_view name) {
  // Asked on every call that names a file; most often nothing is held back.
  if (files_.empty()) return nullptr;
  if (last_ && last_->folder == folder && last_->name == name) return last_;
  auto it = files_.find(View{folder, name});
  if (it == files_.end()) return nullptr;
  last_ = it->second.get();
  return last_;
}

std::vector<NewFile*> NewFiles::InFolder(uint64_t folder) {
  std::vector<NewFile*> found;
  if (files_.empty()) return found;
  for (auto it = files_.lower_bound(View{folder, std::string_view()});
       it != files_.end() && it->first.first == folder; ++it) {
    found.push_back(it->second.get());
  }
  return found;
}

std::vector<NewFile*> NewFiles::Unpublished() {
  // The result is a separate list, so the caller can publish while walking it, though Published
  // erases from the map.
  std::vector<NewFile*> all;
  all.reserve(files_.size());
  for (auto& [key, file] : files_) all.push_back(file.get());
  return all;
}

NewFiles::Then NewFiles::Closed(NewFile& file, uint64_t size) {
  if (file.handles > 0) --file.handles;
  // With two handles open, the first close stops here and the second goes on to the verdict.
  if (file.handles > 0) return Then::kKeep;
  if (file.removed || file.published) return Then::kForget;
  return size > 0 ? Then::kPublish : Then::kKeep;
}

NewFiles::Then NewFiles::Removed(NewFile& file) {
  if (file.handles == 0) return Then::kForget;
  // The name goes now; the bytes stay for the handles until they close.
  file.removed = true;
  auto it = files_.find(View{file.folder, file.name});
  if (it != files_.end()) {
    open_.push_back(std::move(it->second));
    files_.erase(it);
    last_ = nullptr;
  }
  return Then::kKeep;
}

void NewFiles::Published(NewFile& file) {
  file.published = true;
  auto it = files_.find(View{file.folder, file.name});
  if (it != files_.end()) {
    open_.push_back(std::move(it->second));
    files_.erase(it);
    last_ = nullptr;
  }
}

void NewFiles::Forget(NewFile& file) {
  auto it = files_.find(View{file.folder, file.name});
  if (it != files_.end() && it->second.get() == &file) {
    spare_ = files_.extract(it);
    last_ = nullptr;
    return;
  }
  open_.erase(std::remove_if(open_.begin(), open_.end(),
                             [&file](const std::unique_ptr<NewFile>& f) {
                               return f.get() == &file;
                             }),
              open_.end());
}

}  // namespace dos
