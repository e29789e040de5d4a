#pragma once
// Columns of the status messages, set from the settings' lists.

#include "core/list.h"
#include "core/str.h"

void status_msgs_apply_show_directly(const list<str>& names);
void status_msgs_apply_important(const list<str>& names);
void status_msgs_apply_blocked(const list<str>& names);
void status_msgs_apply_essential(const list<str>& names);

// The active status messages (StatusMessageId values), in list order.
list<int> status_msgs_active();
bool status_msgs_is_essential(int message);
// The text of the first pending message; empty when none.
str status_msgs_current_text();
