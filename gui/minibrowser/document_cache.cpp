#include "gui/minibrowser/document_cache.h"

#include <sys/stat.h>

#include <string>

#include "core/files.h"
#include "platform/platform.h"

namespace minibrowser {

namespace {

// Size, modification time and inode of the file; false when it has none.
bool file_stamp(const str& path, int64_t& size, int64_t& mtime_ns, int64_t& inode) {
  struct stat st {};
  if (stat(platform_path(path.view()).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = static_cast<int64_t>(st.st_size);
  mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  inode = static_cast<int64_t>(st.st_ino);
  return true;
}

template <typename T>
void move_to_front(list<T>& entries, typename list<T>::iterator it) {
  if (it == entries.begin()) return;
  T entry = *it;
  entries.erase(it);
  entries.push_front(entry);
}

}  // namespace

str document_cache::file_text(const str& local_path) {
  int64_t size = -1;
  int64_t mtime_ns = -1;
  int64_t inode = -1;
  // The stamp is taken before the read: a change during the read shows at
  // the next look.
  bool stamped = file_stamp(local_path, size, mtime_ns, inode);
  for (auto it = files_.begin(); it.valid(); ++it) {
    if (!it->path.equals(local_path, true)) continue;
    if (stamped && it->size == size && it->mtime_ns == mtime_ns && it->inode == inode) {
      str text = it->text;
      move_to_front(files_, it);
      return text;
    }
    files_.erase(it);
    break;
  }
  str text = file_read(local_path);
  if (!stamped || text.empty() || text.length() > kMaxKeptText || text.length() != size) return text;
  file_entry entry;
  entry.path = local_path;
  entry.size = size;
  entry.mtime_ns = mtime_ns;
  entry.inode = inode;
  entry.text = text;
  files_.push_front(entry);
  while (files_.count() > kKeptFiles) files_.pop_back();
  return text;
}

xml_tree document_cache::parsed(const str& text) {
  for (auto it = trees_.begin(); it.valid(); ++it) {
    if (!it->text.equals(text, true)) continue;
    xml_tree tree = it->tree;
    move_to_front(trees_, it);
    return tree;
  }
  xml_tree tree;
  tree.SetInnerXml(text);
  if (text.length() > kMaxKeptText || !tree.IsValid() || tree.HasParseErrors()) return tree;
  tree_entry entry;
  entry.text = text;
  entry.tree = tree;
  trees_.push_front(entry);
  while (trees_.count() > kKeptTrees) trees_.pop_back();
  return tree;
}

}  // namespace minibrowser
