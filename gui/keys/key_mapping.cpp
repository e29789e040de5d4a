// Pictures and map texts for the four context keys of a call, as a server
// sends them inside the call (a key_mapping document), and their use on
// the soft-key row.

#include "core/encode.h"
#include "gui/calls/calls.h"
#include "gui/display/display.h"
#include "gui/keys/keys.h"
#include "gui/state/state_machine.h"
#include "xml/xml_tree.h"

namespace {

constexpr int kContextKeys = 4;
constexpr int kNoContextKey = 10;
constexpr int kFirstContextKeyId = 60;
constexpr int kMappedKeys = 4;

bool is_element(const xml_tree& node) {
  const str& name = node.GetTagName();
  return node.IsValid() && !name.empty() && name[0] != '?' && name[0] != '!';
}

// The context key (0..3) a picture element names ("F1".."F4"), else -1.
int mapped_key(const xml_tree& key) {
  if (!(key.GetTagName() == "key") || !(key.GetAttribute(str("type")) == "image") ||
      !(key.GetAttribute(str("encoding")) == "base64"))
    return -1;
  const str name = key.GetAttribute(str("name"));
  if (name.length() != 2) return -1;
  const int n = name[1] - '0';
  return n >= 1 && n <= kContextKeys ? n - 1 : -1;
}

// A soft-key slot's id and picture on the display; an empty picture keeps
// the one loaded.
void show_context_key(gui_display& display, int slot, int id, const str& image) {
  if (!image.empty()) display.softkey_images[slot].Load(image);
  display.context_key_ids[slot] = id;
}

}  // namespace

int gui_keys::set_context_key_labels(const line_status& channel) {
  for (int i = 0; i < kContextKeys; ++i) {
    // A key the call has no picture for shows none, not another call's.
    if (channel.context_key_images[i].empty()) {
      show_context_key(display_, i, kNoContextKey, str());
      context_key_texts[i].clear();
      continue;
    }
    show_context_key(display_, i, kFirstContextKeyId + i, channel.context_key_images[i]);
    context_key_texts[i] = channel.context_key_maps[i];
  }
  display_.softkey_images_on = channel.context_keys_active;
  return channel.context_keys_active;
}

void gui_keys::if_key_mapping(const str& call_id, const str& body) {
  gui_calls::channel_iterator c = calls_.find_channel_by_id_text(call_id);
  if (!c.valid()) return;
  const xml_tree document(body, true);
  if (!document.IsValid() || !(document.GetTagName() == "key_mapping")) return;
  for (str& image : c->context_key_images) image.clear();
  for (int i = 0; i < kContextKeys; ++i) show_context_key(display_, i, kNoContextKey, str());
  int children = 0;
  for (const xml_tree& child : document.GetChildList()) {
    if (!is_element(child)) continue;
    if (++children > kMappedKeys) break;
    const int k = mapped_key(child);
    if (k < 0) continue;
    c->context_key_images[k] = base64_decode(child.GetText());
    c->context_key_maps[k] = child.GetAttribute(str("map"));
  }
  if (children > 0) {
    c->context_keys_active = 1;
    set_context_key_labels(*c);
  } else {
    c->context_keys_active = 0;
    display_.softkey_images_on = 0;
  }
  machine_.goto_best_state(false);
}
