// The status-message table and its columns.

#include "gui/base/status_messages.h"

#include "gui/base/status_message_id.h"

namespace {

struct status_model {
  StatusMessageEntry rows[kStatusMessageCount];
  list<int> show_directly;
  list<int> visible;
  str direct_text;
  status_model() {
    for (int i = 0; i < kStatusMessageCount; ++i) rows[i].id = i;
  }
};

status_model& model() {
  static status_model m;
  return m;
}

bool named(const list<str>& names, int id) {
  str name = StatusMessageId::ToString(id);
  for (const str& n : names)
    if (n == name) return true;
  return false;
}

// A "|" would split the item; U+00A6 looks alike and keeps it whole.
str item_text(const str& text) { return text.replace_all("|", "\xc2\xa6"); }

}  // namespace

void status_msgs_apply_show_directly(const list<str>& names) {
  status_model& m = model();
  m.show_directly.clear();
  for (const str& name : names) {
    int id = StatusMessageId::FromString(name);
    if (id >= 0 && id < kStatusMessageCount) m.show_directly.push_back(id);
  }
}

void status_msgs_apply_important(const list<str>& names) {
  for (StatusMessageEntry& row : model().rows) row.important = named(names, row.id);
}

void status_msgs_apply_essential(const list<str>& names) {
  for (StatusMessageEntry& row : model().rows) row.essential = named(names, row.id);
}

void status_msgs_apply_blocked(const list<str>& names) {
  for (StatusMessageEntry& row : model().rows) {
    bool b = named(names, row.id);
    if (b) row.hidden = true;
    else if (row.blocked) row.hidden = false;
    row.blocked = b;
  }
}

StatusMessageEntry* status_msgs_entry(int id) {
  return id >= 0 && id < kStatusMessageCount ? &model().rows[id] : nullptr;
}

void status_msgs_raise(StatusMessageEntry& entry, const str& text) {
  entry.text = text;
  entry.active = true;
  if (!entry.hidden) model().visible.push_back(entry.id);
}

void status_msgs_clear(StatusMessageEntry& entry) {
  entry.active = false;
  entry.seen = false;
  entry.hidden = entry.blocked;
}

void status_msgs_set_dismissed(StatusMessageEntry& entry, bool dismissed) {
  if (dismissed == entry.hidden || (dismissed && entry.essential)) return;
  entry.hidden = dismissed || entry.blocked;
  list<int>& visible = model().visible;
  if (dismissed) {
    for (auto it = visible.begin(); it.valid(); ++it) {
      if (*it != entry.id) continue;
      visible.erase(it);
      break;
    }
  } else if (entry.active && !entry.hidden) {
    visible.push_back(entry.id);
  }
}

void status_msgs_begin_pass() { model().visible.clear(); }

void status_msgs_reset() {
  status_model& m = model();
  for (StatusMessageEntry& row : m.rows) {
    int id = row.id;
    row = StatusMessageEntry();
    row.id = id;
  }
  m.show_directly.clear();
  m.visible.clear();
  m.direct_text.clear();
}

int status_msgs_first_pending() {
  status_model& m = model();
  for (int id : m.show_directly)
    if (m.rows[id].active && !m.rows[id].hidden) return id;
  return StatusMessageId::MaxStatusMessageId;
}

str status_msgs_first_pending_text() {
  int id = status_msgs_first_pending();
  return id < kStatusMessageCount ? model().rows[id].text : str();
}

bool status_msg_is_active(int id) {
  const StatusMessageEntry* e = status_msgs_entry(id);
  return e != nullptr && e->active;
}

bool status_msg_is_hidden(int id) {
  const StatusMessageEntry* e = status_msgs_entry(id);
  return e != nullptr && e->hidden;
}

list<int> status_msgs_active() { return model().visible; }

bool status_msgs_is_essential(int message) {
  const StatusMessageEntry* e = status_msgs_entry(message);
  return e != nullptr && e->essential;
}

str status_msgs_current_text() { return model().direct_text; }

void status_msgs_set_current_text(const str& text) { model().direct_text = text; }

str status_message_list_text(const str& empty_text) {
  status_model& m = model();
  list<str> unread, read;
  for (int id : m.visible) {
    const StatusMessageEntry& row = m.rows[id];
    str item = (row.seen ? str() : str("*")) + item_text(row.text) + "|" + str(id, 0);
    list<str>& group = row.seen ? read : unread;
    if (row.important) group.push_front(item);
    else group.push_back(item);
  }
  for (const str& item : read) unread.push_back(item);
  if (unread.empty()) unread.push_back(item_text(empty_text) + "|-1");
  return "|" + str::join(unread, "|") + "|";
}
