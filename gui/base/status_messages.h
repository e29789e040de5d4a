#pragma once
// The status-message table: one row per StatusMessageId, raised and cleared
// by the GUI's collection pass, with the columns the four status_msgs_that_*
// settings give. The table and its lists live for the whole program run.

#include "core/list.h"
#include "core/str.h"

struct StatusMessageEntry {
  int id = 0;
  str text;
  bool seen = false;
  bool active = false;
  bool hidden = false;
  bool blocked = false;
  bool important = false;
  bool essential = false;
};

constexpr int kStatusMessageCount = 57;

void status_msgs_apply_show_directly(const list<str>& names);
void status_msgs_apply_important(const list<str>& names);
void status_msgs_apply_blocked(const list<str>& names);
void status_msgs_apply_essential(const list<str>& names);

// The row of an id 0..56; null outside.
StatusMessageEntry* status_msgs_entry(int id);
void status_msgs_raise(StatusMessageEntry& entry, const str& text);
void status_msgs_clear(StatusMessageEntry& entry);
// Dismisses (true) or restores (false) one message.
void status_msgs_set_dismissed(StatusMessageEntry& entry, bool dismissed);
// Empties the visible list; the start of each collection pass.
void status_msgs_begin_pass();
// Every row back to its start values and the lists emptied.
void status_msgs_reset();

// The first active, not hidden message in show-directly order; 57 when none.
int status_msgs_first_pending();
str status_msgs_first_pending_text();
bool status_msg_is_active(int id);
bool status_msg_is_hidden(int id);

// The messages raised in the last pass and not hidden, in raise order.
list<int> status_msgs_active();
bool status_msgs_is_essential(int message);
// The text of the first visible show-directly message of the last pass.
str status_msgs_current_text();
void status_msgs_set_current_text(const str& text);

// The status screen's items: "|" text "|" id "|" ... "|", unread first,
// important ones at the front of their group; `empty_text` with id -1 when
// nothing is visible. A "|" inside a text is shown as a broken bar.
str status_message_list_text(const str& empty_text);
