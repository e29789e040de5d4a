// XmlMap: filling from a tree or from a fetched document.

#include "xml/xml_map.h"

#include "core/url_fetch.h"

namespace {

// The maps that exist, by the id of their pending URL load. A fetch answer
// finds its map here, so an answer for a destroyed map (or for an older
// load of a map that has asked again) reaches nothing.
smap<unsigned long, XmlMap*>& pending_loads() {
  static smap<unsigned long, XmlMap*>* loads = new smap<unsigned long, XmlMap*>();
  return *loads;
}

unsigned long next_request_id() {
  static unsigned long last = 0;
  return ++last;
}

}  // namespace

XmlMap::XmlMap() : source(str(), true, true) {}

XmlMap::~XmlMap() {
  if (request != 0) pending_loads().erase(request);
}

void XmlMap::LoadTree(const xml_tree& root, const XmlMapNames& names_) {
  names = names_;
  loaded = 0;
  Fill(root.ChildrenBegin());
}

void XmlMap::Fill(xml_tree::const_child_iterator first) {
  for (auto entry = first; entry.valid(); ++entry) {
    if (!(entry->GetTagName() == names.entry)) continue;
    auto key = entry->FindChild(names.key);
    auto value = entry->FindChild(names.value);
    if (!key.valid() || !value.valid()) continue;
    // An equal key keeps its first spelling and takes the later value.
    str text = value->GetText();
    if (str* existing = find(key->GetText())) *existing = text;
    else insert(key->GetText(), text);
  }
  loaded = 1;
}

void XmlMap::LoadUrl(const url_fetcher& fetches, const WebUri& uri, const XmlMapNames& names_) {
  source = uri;
  names = names_;
  loaded = 0;
  if (request != 0) pending_loads().erase(request);
  request = next_request_id();
  pending_loads().insert(request, this);
  // The answer comes back through OnFetched with the context str(request, 0).
  fetches.fetch(uri, &XmlMap::OnFetched, RequestContext(), 0);
}

void XmlMap::OnFetched(const WebUri& uri, const str& context, int status, const str& body) {
  (void)uri;
  (void)status;  // a failed fetch gives a body whose root does not match
  long id = context.to_long();
  if (id <= 0) return;
  XmlMap** found = pending_loads().find(static_cast<unsigned long>(id));
  if (found == nullptr) return;
  XmlMap* map = *found;
  pending_loads().erase(static_cast<unsigned long>(id));
  map->request = 0;
  xml_tree root(body, true);
  if (root.IsValid() && root.GetTagName() == map->names.root) map->Fill(root.ChildrenBegin());
}
