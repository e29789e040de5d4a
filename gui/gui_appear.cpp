// Soft keys and the text-entry modes: the soft-key table, the row of the
// current screen and its pages, the idle screen's keys, key actions as soft
// keys, the remotely controlled key records and the 123/abc/ABC modes.

#include "gui/fkey_enum.h"
#include "gui/gui_object.h"
#include "gui/base/status_messages.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace {

constexpr int kMaxPagedKeys = 14;  // six pages of the 24-position row

struct softkey_entry {
  int id;
  int text;  // language item, -1 for the fixed label
  const char* label;
  const char* name;
};

// The soft-key table: the label is language item `text`, or the fixed
// `label` when `text` is -1.
const softkey_entry kSoftkeys[] = {
    {1, -1, "Ok", "F_OK"},
    {2, 89, "", "F_CANCEL"},
    {3, -1, "<--", "F_LEFT"},
    {4, -1, "-->", "F_RIGHT"},
    {5, 743, "", "F_UP"},
    {6, 744, "", "F_DOWN"},
    {7, 88, "", "F_CLEAR"},
    {8, 87, "", "F_BACK"},
    {9, 112, "", "F_EDIT"},
    {10, -1, "", "F_NONE2"},
    {11, 107, "", "F_CLOSE"},
    {12, 759, "", "F_DIAL"},
    {13, 809, "", "F_REDIAL"},
    {14, 100, "", "F_DENY"},
    {15, 116, "", "F_DENYALL"},
    {18, 102, "", "F_TRANSFER"},
    {19, 731, "", "F_PREV_WIN"},
    {20, 732, "", "F_NEXT_WIN"},
    {21, 81, "", "F_CALL_LIST"},
    {22, 79, "", "F_ADR_BOOK"},
    {23, 733, "", "F_SPEED_DIAL"},
    {24, 127, "", "F_MESSAGE"},
    {31, 738, "", "F_DLEFT"},
    {32, 163, "", "F_DRIGHT"},
    {33, 103, "", "F_CONF_ON"},
    {34, 101, "", "F_HOLD"},
    {35, -1, "", "F_REDIRECT"},
    {36, 85, "", "F_123"},
    {37, 83, "", "F_URLL"},
    {38, 84, "", "F_URLU"},
    {39, 772, "", "F_CONTACTS"},
    {40, 771, "", "F_PRESENCE"},
    {44, 904, "", "F_ADD"},
    {45, 275, "", "F_SETTINGS"},
    {46, 92, "", "F_ON"},
    {47, 93, "", "F_OFF"},
    {48, 96, "", "F_DEF_ON"},
    {49, 97, "", "F_DEF_OFF"},
    {50, 109, "", "F_DND"},
    {51, 82, "", "F_REGS"},
    {52, 156, "", "F_DETAILS"},
    {53, 151, "", "F_LIST_MISSED"},
    {54, 152, "", "F_LIST_TAKEN"},
    {55, 155, "", "F_ADD_PHONEBOOK"},
    {56, 164, "", "F_REG_ACTIVATE"},
    {57, 262, "", "F_MUTE"},
    {58, 263, "", "F_UNMUTE"},
    {59, 296, "", "F_CALL_COMPLETION"},
    {60, 0, "", "F_REMOTE_F1"},
    {61, 0, "", "F_REMOTE_F2"},
    {62, 0, "", "F_REMOTE_F3"},
    {63, 0, "", "F_REMOTE_F4"},
    {64, 105, "", "F_CMC"},
    {65, 128, "", "F_MESSAGE"},
    {66, 784, "", "F_DUAL_AUDIO_ON"},
    {67, 785, "", "F_DUAL_AUDIO_OFF"},
    {68, 773, "", "F_DIALOG"},
    {69, 810, "", "F_REC"},
    {70, 811, "", "F_REC"},
    {71, 812, "", "F_ALL"},
    {72, 813, "", "F_REDUCED"},
    {73, 814, "", "F_JUMP"},
    {74, 820, "", "F_SUPPORT"},
    {75, 827, "", "F_ABORT"},
    {76, 739, "", "F_REDIRECT_ON"},
    {77, 876, "", "F_REDIRECT_OFF"},
    {78, 127, "", "F_RETRIEVE"},
    {79, 878, "", "F_ACCEPTED_LIST"},
    {80, 879, "", "F_MISSED_LIST"},
    {81, 511, "", "F_DIRECTORY_SEARCH"},
    {82, -1, "ABS", "F_ABS"},
    {83, -1, "OCIP", "F_OCIP"},
    {84, -1, "Id ^", "F_PREV_ID"},
    {85, -1, "Id v", "F_NEXT_ID"},
    {87, 925, "", "F_DELETE"},
    {88, 926, "", "F_CONTACTPOOL"},
    {89, 1091, "", "TKEY_TB_SORT"},
    {90, 1090, "", "F_FAVORITES"},
    {91, 751, "", "F_UPDATE"},
    {92, 1142, "", "F_STATUS"},
    {93, -1, "???", "F1"},
    {94, -1, "???", "F2"},
    {95, -1, "???", "F3"},
    {96, -1, "???", "F4"},
    {97, 678, "", "F_PARKORBIT"},
    {98, 1258, "", "F_SAFETRANSFER"},
};

bool in_list(const str& items, const str& name) {
  for (const str& item : items.tokenize(",")) {
    if (item == name) return true;
  }
  return false;
}

}  // namespace

void gui_object::init_softkey_labels() {
  for (const softkey_entry& e : kSoftkeys) {
    ::softkey_label& s = softkey_labels[e.id];
    s.label = e.text >= 0 ? get_text(e.text) : str(e.label);
    s.key_name = e.name;
    if (e.id >= fkey_enum::digits_mode && e.id <= fkey_enum::upper_mode) {
      int arrow = s.label.find('\x1a');
      if (arrow >= 0) s.label.set_at(arrow, '>');
    }
    if (e.id >= fkey_enum::idle_f1 && e.id < fkey_enum::idle_f1 + 4) s.redraw = 1;
  }
}

void gui_object::clear_document_softkeys() {
  for (int i = 0; i < 4; ++i) softkey_labels[fkey_enum::remote_f1 + i].label.clear();
}

str gui_object::softkey_label(int id) const {
  if (id < 1 || id >= kSoftkeyIds) return str();
  return softkey_labels[id].key_name;
}

str gui_object::softkey_label_text(int id) const {
  if (id < 1 || id >= kSoftkeyIds) return str();
  const ::softkey_label& s = softkey_labels[id];
  if (s.blink != 0 && gui_time::now().secs % 2 == 1) return str(' ', s.label.length());
  return s.label;
}

// Ends the row after `count` keys: the rest is cleared, and a row of more
// than four keys is spread over pages with the page arrows (at most 14
// keys, which fill the 24 positions).
void gui_object::lay_out_softkey_pages(int count) {
  if (count > kSoftkeyRow) count = kSoftkeyRow;
  for (int p = count; p < kSoftkeyRow; ++p) softkey_row[p] = 0;
  if (count <= 4) return;
  if (count > kMaxPagedKeys) count = kMaxPagedKeys;
  int keys[kMaxPagedKeys];
  for (int k = 0; k < count; ++k) keys[k] = softkey_row[k];
  for (int& p : softkey_row) p = 0;
  softkey_row[0] = keys[0];
  softkey_row[1] = keys[1];
  softkey_row[2] = keys[2];
  softkey_row[3] = fkey_enum::dright;
  int next = 3;
  for (int page = 1; next < count; ++page) {
    int* row = softkey_row + 4 * page;
    row[0] = fkey_enum::dleft;
    int left = count - next;
    if (left <= 3) {
      for (int k = 0; k < left; ++k) row[1 + k] = keys[next + k];
      break;
    }
    row[1] = keys[next];
    row[2] = keys[next + 1];
    row[3] = fkey_enum::dright;
    next += 2;
  }
}

void gui_object::set_softkey(int id, int position) {
  if (position < 0 || position >= kSoftkeyRow) return;
  if (id == -1) {
    lay_out_softkey_pages(position);
    return;
  }
  softkey_row[position] = id;
}

void gui_object::set_softkeys(const list<int>& ids, bool from_start) {
  int count = 0;
  bool short_row = ids.count() <= 4;
  for (int id : ids) {
    if (id == 0 && !short_row) continue;
    if (count < kSoftkeyRow) softkey_row[count] = id;
    ++count;
  }
  lay_out_softkey_pages(count);
  if (from_start) softkey_first = 0;
}

void gui_object::set_softkeys(int id, bool from_start) {
  if (setting_bool(sid::show_redundant_context_keys))
    set_softkeys(list<int>{fkey_enum::cancel, fkey_enum::down, fkey_enum::up, id}, from_start);
  else if (id == fkey_enum::ok)
    set_softkeys(list<int>(), from_start);
  else
    set_softkeys(list<int>(id), from_start);
}

void gui_object::set_softkey_row(int id, bool from_start) {
  if (setting_bool(sid::show_redundant_context_keys))
    set_softkeys(list<int>{0, 0, 0, id}, from_start);
  else
    set_softkeys(list<int>(), from_start);
}

bool gui_object::has_softkeys() const {
  for (int p = 0; p < 4; ++p)
    if (softkey_row[p] != 0) return true;
  return false;
}

list<int> gui_object::idle_softkeys() {
  int status_index = setting(sid::idle_status_btn_index).to_int(0);
  list<int> active = status_msgs_active();
  bool lone_essential =
      active.count() == 1 && status_msgs_is_essential(active.front()) && !status_msgs_current_text().empty();
  bool status_allowed = status_index >= 1 && status_index <= 4 && !active.empty() && !lone_essential;
  bool fourth_free = setting(sid::dkey_fkey4).empty();
  list<int> ids;
  for (int i = 1; i <= 4; ++i) {
    if (status_allowed && i == status_index && fourth_free) {
      ids.push_back(fkey_enum::status);
      continue;
    }
    FkeyDefinition& definition = get_fkey_definition(i - 1, 4);
    if (definition.IsXmlDefinition()) {
      int id = fkey_enum::idle_f1 + i - 1;
      softkey_labels[id].label = definition.GetLabel();
      ids.push_back(id);
    } else {
      ids.push_back(softkey_for_key_action(definition.GetValue()));
    }
  }
  set_softkeys(ids, false);
  return ids;
}

int gui_object::softkey_for_key_action(const str& action) {
  if (action.empty()) return 0;
  if (softkey_action_map_built_ == 0) {
    softkey_action_map_built_ = 1;
    for (int id = 0; id < kSoftkeyIds; ++id) {
      const str& name = softkey_labels[id].key_name;
      if (softkey_action_map_.contains(name)) softkey_action_map_[name] = 0;
      else softkey_action_map_.insert(name, id);
    }
  }
  str name = action.field_by_set(0, "(\r\n");
  str condition = action.field_by_set(1, "(\r\n").trim(")");
  if (!condition.empty()) {
    str current = state_name(state);
    if (condition.starts_with("not:", true)) {
      if (in_list(condition.substr(4), current)) return 0;
    } else if (!in_list(condition, current)) {
      return 0;
    }
  }
  const int* found = softkey_action_map_.find(name);
  int id = found != nullptr ? *found : 0;
  switch (id) {
    case fkey_enum::dialog: {
      list<str> dialogs, details;
      build_dialog_list(dialogs, details);
      return dialogs.empty() ? 0 : id;
    }
    case fkey_enum::call_completion:
      return cc_available != 0 && cc_disabled == 0 ? id : 0;
    case fkey_enum::redial:
    case fkey_enum::contactpool: {
      int n = channels.count();
      str limit = setting(sid::number_simultaneous_calls);
      bool room = n < kIdentities && (limit == "off" || static_cast<unsigned>(n) < limit.to_unsigned());
      return room ? id : 0;
    }
    case fkey_enum::redirect:
      return redirect_always_active(current_identity_number()) ? fkey_enum::redirect_off : fkey_enum::redirect_on;
    case 0:
      if (name == "F_REC") {
        if (setting(sid::recording_mechanism) == "NONE") return 0;
        channel_iterator talking = find_channel(line_status::connected);
        if (!talking.valid()) return 0;
        return talking->recording != 0 ? fkey_enum::rec_stop : fkey_enum::rec_start;
      }
      if (name == "F_DUAL_AUDIO") {
        if (audio_device == 0) return 0;
        return speaker_forced != 0 ? fkey_enum::dual_audio_off : fkey_enum::dual_audio_on;
      }
      return 0;
    default:
      return id;
  }
}

void gui_object::reset_fkey_remote_states() {
  for (int k = 0; k < kRemoteKeys; ++k) {
    fkey_remote_states[k].key = str(k + 1, 0);
    fkey_remote_states[k].reset();
  }
}

void gui_object::load_input_mode() {
  if (setting_bool(sid::block_url_dialing)) {
    input_mode = 0;
    return;
  }
  str mode = setting(sid::edit_alpha_mode);
  if (mode.equals(str("abc"), true)) input_mode = 1;
  else if (mode.equals(str("ABC"), true) || mode.equals(str("cyr"), true) || mode.equals(str("heb"), true))
    input_mode = 2;
  else
    input_mode = 0;
}

void gui_object::store_input_mode() {
  if (store_ == nullptr) return;
  store_->set_value(sid::edit_alpha_mode, input_mode == 1 ? "abc" : input_mode == 2 ? "ABC" : "123");
}

int gui_object::next_input_mode(int mode) {
  if (mode == 0) return 1;
  if (mode == 1) return 2;
  return 0;
}

void gui_object::cycle_input_mode() {
  input_mode = next_input_mode(input_mode);
  if (state == gui_state::edit_number) store_input_mode();
}

int gui_object::input_mode_softkey() const {
  int next = next_input_mode(input_mode);
  if (next == 1) return fkey_enum::lower_mode;
  if (next == 2) return fkey_enum::upper_mode;
  return fkey_enum::digits_mode;
}

void gui_object::edit_mode_timeout() {
  if (!(setting_bool(sid::block_url_dialing) && state == gui_state::edit_number)) cycle_input_mode();
  DisplayState(false, 0);
}
