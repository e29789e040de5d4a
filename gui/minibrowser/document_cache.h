#pragma once
// What the browser keeps of documents it shows again and again: the text
// of the phone's own screen files while they are unchanged on disk, and
// the parsed form of the last document texts.

#include <cstdint>

#include "core/list.h"
#include "core/str.h"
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
  // The text as xml_tree::SetInnerXml parses it. Only documents that
  // parsed without an error are kept, so a faulty one is parsed (and
  // logged) every time, as before.
  xml_tree parsed(const str& text);

 private:
  struct file_entry {
    str path;
    int64_t size = -1;
    int64_t mtime_ns = -1;
    int64_t inode = -1;
    str text;
  };
  struct tree_entry {
    str text;
    xml_tree tree;
  };
  list<file_entry> files_;  // newest first
  list<tree_entry> trees_;  // newest first
};

}  // namespace minibrowser
