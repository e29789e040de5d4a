#include "gui/minibrowser/document_cache.h"

#include <sys/stat.h>

#include <string>

#include "core/clock.h"
#include "core/files.h"
#include "platform/platform.h"

namespace minibrowser {

namespace {

// Device, inode, size and modification time of the file; false when it
// has none.
template <typename Stamp>
bool file_stamp(const str& path, Stamp& out) {
  struct stat st {};
  if (stat(platform_path(path.view()).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out.device = static_cast<int64_t>(st.st_dev);
  out.inode = static_cast<int64_t>(st.st_ino);
  out.size = static_cast<int64_t>(st.st_size);
  out.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

template <typename T>
void move_to_front(list<T>& entries, typename list<T>::iterator it) {
  if (it == entries.begin()) return;
  T entry = *it;
  entries.erase(it);
  entries.push_front(entry);
}

// Repeat and If are what the browser rewrites; Elif and Else act only
// after an If.
bool has_template_elements(const xml_tree& tree) {
  for (const xml_tree& child : tree.GetChildList())
    if (child.GetTagName() == "Repeat" || child.GetTagName() == "If" || has_template_elements(child)) return true;
  return false;
}

}  // namespace

str document_cache::file_text(const str& local_path) { return text_of(local_path, false, str()); }

str document_cache::screen_text(const WebUri& uri, const str& base_dir) {
  str lexical = local_path_of_uri(uri, base_dir);
  if (lexical.empty()) return str();
  return text_of(lexical, true, base_dir);
}

str document_cache::screen_text(const str& path, const str& base_dir, WebUri& uri) {
  for (auto it = screen_paths_.begin(); it.valid(); ++it) {
    if (!it->path.equals(path, true) || !it->base_dir.equals(base_dir, true)) continue;
    uri = it->uri;
    str local = it->local;
    move_to_front(screen_paths_, it);
    return local.empty() ? str() : text_of(local, true, base_dir, true);
  }
  screen_path entry;
  entry.path = str(path.data(), path.length());
  entry.base_dir = str(base_dir.data(), base_dir.length());
  entry.uri = file_uri_of_path(path);
  entry.local = local_path_of_uri(entry.uri, base_dir);
  uri = entry.uri;
  screen_paths_.push_front(entry);
  while (screen_paths_.count() > kKeptScreenPaths) screen_paths_.pop_back();
  return entry.local.empty() ? str() : text_of(entry.local, true, base_dir, true);
}

str document_cache::text_of(const str& path, bool check_inside, const str& base_dir, bool may_reuse) {
  const int64_t now_ms = clock_now_ms();
  if (may_reuse) {
    for (auto it = files_.begin(); it.valid(); ++it) {
      if (!it->path.equals(path, true)) continue;
      if (now_ms - it->checked_ms >= kRecheckMs || now_ms < it->checked_ms) break;
      if (check_inside && !(it->inside_checked && it->checked_dir.equals(base_dir, true))) break;
      str text = it->text;
      move_to_front(files_, it);
      return text;
    }
  }
  // The stamp is taken before the links are resolved and the file read: a
  // change in between shows at the next look.
  stamp now;
  bool stamped = file_stamp(path, now);
  for (auto it = files_.begin(); it.valid(); ++it) {
    if (!it->path.equals(path, true)) continue;
    if (stamped && it->when_read == now) {
      it->checked_ms = now_ms;
      if (check_inside && !(it->inside_checked && it->checked_dir.equals(base_dir, true))) {
        if (!file_resolves_under(path, base_dir)) return str();
        it->inside_checked = true;
        it->checked_dir = base_dir;
      }
      str text = it->text;
      move_to_front(files_, it);
      return text;
    }
    files_.erase(it);
    break;
  }
  if (check_inside && !file_resolves_under(path, base_dir)) return str();
  str text = file_read(path);
  if (!stamped || text.empty() || text.length() > kMaxKeptText || text.length() != now.size) return text;
  file_entry entry;
  entry.path = path;
  entry.when_read = now;
  entry.checked_ms = now_ms;
  entry.inside_checked = check_inside;
  entry.checked_dir = base_dir;
  entry.text = text;
  files_.push_front(entry);
  while (files_.count() > kKeptFiles) files_.pop_back();
  return text;
}

std::shared_ptr<const document_cache::document> document_cache::shared(const str& text) {
  for (auto it = trees_.begin(); it.valid(); ++it) {
    if (!it->text.equals(text, true)) continue;
    std::shared_ptr<const document> kept = it->parsed;
    move_to_front(trees_, it);
    return kept;
  }
  auto made = std::make_shared<document>();
  made->tree.SetInnerXml(text);
  made->has_templates = has_template_elements(made->tree);
  if (text.length() > kMaxKeptText || !made->tree.IsValid() || made->tree.HasParseErrors()) return made;
  tree_entry entry;
  entry.text = text;
  entry.parsed = made;
  trees_.push_front(entry);
  while (trees_.count() > kKeptTrees) trees_.pop_back();
  return made;
}

WebUri document_cache::uri(const str& text) {
  for (auto it = uris_.begin(); it.valid(); ++it) {
    if (!it->first.equals(text, true)) continue;
    WebUri kept = it->second;
    move_to_front(uris_, it);
    return kept;
  }
  WebUri parsed(text, true, true);
  uris_.push_front(pair<str, WebUri>(text, parsed));
  while (uris_.count() > kKeptUris) uris_.pop_back();
  return parsed;
}

}  // namespace minibrowser
