// The list screens' answers to the key actions.

#include "gui/lists/lists_key_answers.h"

#include "gui/lists/call_list_screens.h"
#include "gui/lists/contact_list_screens.h"

void lists_key_answers::show_contact_list(int manager, const str& input_default, const str& sort, bool predict,
                                          bool transfer) {
  contact_lists_.ShowContactList(manager, input_default, sort, predict, transfer, false);
}

void lists_key_answers::open_contact_pool() { contact_lists_.OpenContactPool(); }

// The call lists open the same way for a transfer.
void lists_key_answers::open_call_lists(int type, bool) { call_lists_.OpenCallLists(type); }
