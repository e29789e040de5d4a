#pragma once
// What the browser keeps of documents it shows again and again: the text
// of the phone's own screen files while they are unchanged on disk, and
// the parsed form of the last document texts.

#include <cstdint>
#include <memory>

#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"
#include "xml/xml_tree.h"

namespace minibrowser {

class document_cache {
 public:
  // Texts longer than this are read and parsed every time, not kept.
  static constexpr int kMaxKeptText = 16 * 1024;
  static constexpr int kKeptFiles = 8;
  static constexpr int kKeptTrees = 4;

  // The file's text as file_read gives it (empty when unreadable); read
  // again once the file's size or modification time changed.
  str file_text(const str& local_path);
  // The text of the screen file at `uri` when, links resolved, it lies
  // inside `base_dir` (as local_file_of_uri decides), empty otherwise. The
  // decision is kept with the text: the links are resolved again once the
  // file's device, inode, size or modification time changed.
  str screen_text(const WebUri& uri, const str& base_dir);
  // The same for a screen's path in the page folder; `uri` is set to its
  // file URI (file_uri_of_path). The URI and the path it names are kept
  // for the last few paths. A kept text found unchanged is taken without
  // a look at the file for kRecheckMs (clock_now_ms): the phone's own
  // screens are opened on every call, and a changed one shows within that.
  str screen_text(const str& path, const str& base_dir, WebUri& uri);
  static constexpr int64_t kRecheckMs = 1000;
  // A parsed text, shared and never changed.
  struct document {
    xml_tree tree;
    // Holds a Repeat or an If, which the browser rewrites on a copy.
    bool has_templates = false;
  };
  // The text as xml_tree::SetInnerXml parses it. Only documents that
  // parsed without an error are kept, so a faulty one is parsed (and
  // logged) every time, as before.
  std::shared_ptr<const document> shared(const str& text);
  // A copy of shared(text)'s tree.
  xml_tree parsed(const str& text) { return shared(text)->tree; }
  // WebUri(text, true, true), kept for the last few texts.
  WebUri uri(const str& text);

 private:
  struct stamp {
    int64_t device = -1;
    int64_t inode = -1;
    int64_t size = -1;
    int64_t mtime_ns = -1;
    bool operator==(const stamp&) const = default;
  };
  struct file_entry {
    str path;
    stamp when_read;
    int64_t checked_ms = 0;  // when the stamp was last found unchanged
    bool inside_checked = false;  // found inside `checked_dir`
    str checked_dir;
    str text;
  };
  struct screen_path {
    str path;  // as asked for
    str base_dir;
    WebUri uri;
    str local;  // the path local_path_of_uri gives
  };
  static constexpr int kKeptScreenPaths = 4;
  list<screen_path> screen_paths_;  // newest first
  // The file's text; with `check_inside`, empty unless the file resolves
  // inside `base_dir`. With `may_reuse`, a text checked less than
  // kRecheckMs ago is taken as it is.
  str text_of(const str& path, bool check_inside, const str& base_dir, bool may_reuse = false);

  struct tree_entry {
    str text;
    std::shared_ptr<const document> parsed;
  };
  list<file_entry> files_;  // newest first
  static constexpr int kKeptUris = 4;
  list<pair<str, WebUri>> uris_;  // newest first
  list<tree_entry> trees_;  // newest first
};

}  // namespace minibrowser
