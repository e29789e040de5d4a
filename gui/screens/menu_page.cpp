// The Menu state's pages on the selection list: one of nine chosen by
// menu_page — system information, the identity choosers (log off,
// outgoing identity, log on, log in, register again, ringer), the
// directories and the E911 location.

#include <sys/sysinfo.h>

#include <cstdlib>
#include <iterator>

#include "core/files.h"
#include "emergency/emergency_calls.h"
#include "gui/screens/screens.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace {

const char kFirmwareText[] = "qelt456-SIP 5.2.6.14.3";

// The language item of each page's title, by page; 0 for none (the list
// then shows the date or the phone's name). The pages are named as the
// settings menu's actions that open them name them.
constexpr int kPageTitles[] = {806, 281, 561, 702, 279, 701, 289, 0, 1187};

str account_text(gui_screens& g, int n) {
  return g.setting(aid::user_name, n) + "@" + g.setting(aid::user_host, n);
}

uint64_t count_of(const str& text) { return std::strtoull(text.c_str(), nullptr, 10); }

// The E911 page: the last civic address of the location in the template's
// form, or the language's text while the location's status flag is set.
str location_page_text(const EmergencyCalls& emergency, const str& format) {
  if (emergency.location_status_set()) return get_text(1189);
  const pidf::CivicAddress* civic = nullptr;
  for (const auto& tuple : emergency.location().tuples())
    civic = &tuple.value.status().geopriv().location_info().civic_address();
  return civic != nullptr ? civic->GenerateDisplayString(format) : str();
}

}  // namespace

void gui_screens::build_menu_page() {
  SelectionListCtx& selection_list = selection_list_;
  list<str> items, values;
  bool selectable = true;
  int select = 0;
  switch (menu_page) {
    case 0: {
      str dev = file_read("/proc/net/dev");
      selection_list.set_text(kFirmwareText, 124);
      selection_list.set_text(get_text(134) + " " + setting(sid::ip_adr), 124);
      selection_list.set_text(get_text(135) + " " + setting(sid::mac), 124);
      selection_list.set_text("Rx: " + packet_count_text(count_of(net_dev_field(dev, 1))) + ", Tx: " +
                                  packet_count_text(count_of(net_dev_field(dev, 9))),
                              124);
      struct sysinfo info {};
      if (sysinfo(&info) == 0) {
        uint64_t unit = info.mem_unit;
        selection_list.set_text(get_text(821) + " " + str(static_cast<int>(info.freeram * unit / 1048576), 0) + "MB " +
                                    get_text(822) + " " + str(nominal_memory_mb(info.totalram * unit), 0) + "MB " +
                                    get_text(823),
                                124);
      }
      selection_list.set_text(
          str::format("Ext.: %s (%d)", keys_.expansion_module_type.c_str(), keys_.expansion_module_count), 124);
      items = selection_list.items;
      selectable = false;
      break;
    }
    case 7: {
      static const int kItems[] = {271, 150, 776, 1089};
      static const char* const kActions[] = {"F_DIRECTORY_SEARCH", "F_CALL_LIST", "F_CONTACTS", "F_FAVORITES"};
      for (int k = 0; k < 4; ++k) {
        items.push_back(get_text(kItems[k]));
        values.push_back(kActions[k]);
      }
      break;
    }
    case 8:
      selection_list.set_text(location_page_text(services_.emergency, setting(sid::location_template)), 124);
      items = selection_list.items;
      selectable = false;
      break;
    default:
      for (int n = 1; n <= kIdentities; ++n) {
        bool named = !setting(aid::user_name, n).empty();
        if (menu_page == 4 && identities_.identity_is_usable(n)) continue;
        if ((menu_page == 1 || menu_page == 2 || menu_page == 5) && !named) continue;
        str text = named ? account_text(*this, n) : str(n, 0) + ":";
        if (menu_page == 2) {
          text = Canvas::TruncateText(text, 128, 9);
          if (str(n, 0) == setting(sid::active_line)) select = items.count();
        }
        items.push_back(text);
        if (menu_page == 1)
          values.push_back(settings_.element_name(aid::user_name, n) + " " +
                           settings_.element_name(aid::user_host, n));
        else
          values.push_back(str(menu_page == 5 ? n - 1 : n, 0));
      }
  }
  selection_list.setup(0, 0, 128, 54, 9, items, values, select, selectable, selectable, 0, true);
  const int title = menu_page >= 0 && menu_page < static_cast<int>(std::size(kPageTitles)) ? kPageTitles[menu_page] : 0;
  if (title != 0) selection_list.set_title(get_text(title));
}

void gui_screens::display_menu() {
  SelectionListCtx& selection_list = selection_list_;
  if (selection_list.size() > static_cast<int>(selection_list.visible_lines())) display_.set_softkeys(1, false);
  else display_.set_softkey_row(1, false);
  selection_list.draw();
}
