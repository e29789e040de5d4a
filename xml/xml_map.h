#pragma once
// XmlMap: a key/value text map filled from an XML document of entries:
//
//   <root><entry><key>k</key><value>v</value></entry>...</root>
//
// with the four tag names chosen by the caller (the custom texts use
// dyn-languages, Entry, Key and Value). Keys compare without regard to
// ASCII case and a later entry replaces an equal key; a new load adds to
// what the map holds. Lookups are the smap operations of the base.

#include "core/smap.h"
#include "core/str.h"
#include "core/uri.h"
#include "xml/xml_tree.h"

struct url_fetcher;

// The four tag names of a map document.
struct XmlMapNames {
  str root;   // the document root
  str entry;  // each entry element
  str key;    // the key child of an entry
  str value;  // the value child of an entry
  XmlMapNames() = default;
  XmlMapNames(const str& root_, const str& entry_, const str& key_, const str& value_)
      : root(root_), entry(entry_), key(key_), value(value_) {}
};

class XmlMap : public smap<str, str> {
 public:
  XmlMap();
  XmlMap(const XmlMap&) = delete;
  XmlMap& operator=(const XmlMap&) = delete;
  virtual ~XmlMap();

  void SetNames(const XmlMapNames& names_) { names = names_; }
  const XmlMapNames& GetNames() const { return names; }
  const WebUri& GetSource() const { return source; }

  // Fills the map from the children of a parsed document; the root's own
  // name is not tested (the caller recognised the document by it).
  void LoadTree(const xml_tree& root, const XmlMapNames& names_);
  // Adds every entry from `first` to the end of its list, then sets loaded
  // (also when there was none). An entry that lacks its key or its value
  // child is skipped.
  void Fill(xml_tree::const_child_iterator first);
  // Requests the document with `fetches`; the map fills when it arrives
  // and its root has the root name. Loaded stays cleared until then, and
  // for good when the answer does not match.
  void LoadUrl(const url_fetcher& fetches, const WebUri& uri, const XmlMapNames& names_);
  // The fetch callback: `context` names the map that asked. A map that is
  // gone, or has started another load since, is left alone.
  static void OnFetched(const WebUri& uri, const str& context, int status, const str& body);

  int IsLoaded() const { return loaded; }
  // The context text the pending URL load hands to the fetch function;
  // empty when none is pending.
  str RequestContext() const { return request != 0 ? str(request, 0) : str(); }

 private:
  WebUri source;
  XmlMapNames names;
  int loaded = 0;
  unsigned long request = 0;  // id of the pending URL load, 0 for none
};
