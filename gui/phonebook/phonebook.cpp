// The phone book's construction.

#include "gui/phonebook/phonebook.h"

const tbook_filter kTbookFilterDeny = {4, "deny", 0};
const tbook_filter kTbookFilterTrue = {20, "true", 1};
const tbook_filter kTbookFilterMemberAlias = {6, "Member_Alias", 0};

gui_phonebook::gui_phonebook(gui_phonebook_host& host, gui_settings_view& settings, gui_services& services,
                             gui_state_machine& machine, gui_display& display, SelectionListCtx& selection)
    : host_(host),
      settings_(settings),
      services_(services),
      machine_(machine),
      display_(display),
      selection_list(selection) {
  tbook_reset_filters();
}

gui_phonebook::~gui_phonebook() = default;
