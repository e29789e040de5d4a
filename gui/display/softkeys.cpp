// The soft keys: the soft-key table, the row of the current screen and its
// pages, the key names the actions look up, and the soft-key and title
// bars. The soft-key bar is at y 51 with four 32-pixel keys; font 8 holds
// the soft-key glyphs, font 9 is the text font.

#include "gui/display/display.h"
#include "gui/display/fkey_enum.h"
#include "settings/language.h"

namespace {

constexpr int kMaxPagedKeys = 14;  // six pages of the 24-position row
constexpr int kTextFont = 9;
constexpr int kKeyFont = 8;
constexpr int kSoftkeyY = 51;
constexpr int kEmptyKeyFrame = 10;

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

// The first `n` whole UTF-8 characters.
str utf8_head(const str& text, int n) {
  int i = 0;
  for (int k = 0; k < n && i < text.length(); ++k) {
    ++i;
    while (i < text.length() && (static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) ++i;
  }
  return text.left(i);
}

}  // namespace

void gui_display::init_softkey_labels() {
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

void gui_display::clear_document_softkeys() {
  for (int i = 0; i < 4; ++i) softkey_labels[fkey_enum::remote_f1 + i].label.clear();
}

str gui_display::softkey_label(int id) const {
  if (id < 1 || id >= kSoftkeyIds) return str();
  return softkey_labels[id].key_name;
}

str gui_display::softkey_label_text(int id) const {
  if (id < 1 || id >= kSoftkeyIds) return str();
  const ::softkey_label& s = softkey_labels[id];
  if (s.blink != 0 && gui_time::now().secs % 2 == 1) return str(' ', s.label.length());
  return s.label;
}

// Ends the row after `count` keys: the rest is cleared, and a row of more
// than four keys is spread over pages with the page arrows (at most 14
// keys, which fill the 24 positions).
void gui_display::lay_out_softkey_pages(int count) {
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

void gui_display::set_softkey(int id, int position) {
  if (position < 0 || position >= kSoftkeyRow) return;
  if (id == -1) {
    lay_out_softkey_pages(position);
    return;
  }
  softkey_row[position] = id;
}

void gui_display::set_softkeys(const list<int>& ids, bool from_start) {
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

void gui_display::set_softkeys(int id, bool from_start) {
  if (settings_.setting_bool(sid::show_redundant_context_keys, -1))
    set_softkeys(list<int>{fkey_enum::cancel, fkey_enum::down, fkey_enum::up, id}, from_start);
  else if (id == fkey_enum::ok)
    set_softkeys(list<int>(), from_start);
  else
    set_softkeys(list<int>(id), from_start);
}

void gui_display::set_softkey_row(int id, bool from_start) {
  if (settings_.setting_bool(sid::show_redundant_context_keys, -1))
    set_softkeys(list<int>{0, 0, 0, id}, from_start);
  else
    set_softkeys(list<int>(), from_start);
}

bool gui_display::has_softkeys() const {
  for (int p = 0; p < 4; ++p)
    if (softkey_row[p] != 0) return true;
  return false;
}

int gui_display::softkey_by_name(const str& name) {
  if (softkey_action_map_built_ == 0) {
    softkey_action_map_built_ = 1;
    for (int id = 0; id < kSoftkeyIds; ++id) {
      const str& key_name = softkey_labels[id].key_name;
      if (softkey_action_map_.contains(key_name)) softkey_action_map_[key_name] = 0;
      else softkey_action_map_.insert(key_name, id);
    }
  }
  const int* found = softkey_action_map_.find(name);
  return found != nullptr ? *found : 0;
}

void gui_display::draw_title(const str& title) {
  static const str kTitleEnds(": ");
  canvas.DrawText(0, 0, kTextFont, title.trim(kTitleEnds), true, false, Canvas::kWidth);
}

void gui_display::draw_softkeys() {
  if (softkey_images_on != 0) {
    for (int i = 0; i < 4; ++i) {
      shown_softkeys[i] = context_key_ids[i];
      if (context_key_ids[i] != kEmptyKeyFrame)
        canvas.DrawImage(32 * i, kSoftkeyY, softkey_images[i], 0, softkey_images[i].width, false, true);
    }
    return;
  }
  bool all_text = settings_.setting_bool(sid::text_softkey, -1);
  bool as_text[4];
  str glyphs;
  for (int i = 0; i < 4; ++i) {
    int at = softkey_first + i;
    int id = at >= 0 && at < kSoftkeyRow ? softkey_row[at] : 0;
    shown_softkeys[i] = id;
    as_text[i] = all_text || id >= 45;
    glyphs += static_cast<char>(as_text[i] ? kEmptyKeyFrame : id);
  }
  canvas.DrawText(0, kSoftkeyY, kKeyFont, glyphs, false, true, -1);
  for (int i = 0; i < 4; ++i) {
    if (!as_text[i]) continue;
    const str& remote = softkey_labels[fkey_enum::remote_f1 + i].label;
    str label = !remote.empty() ? remote.left(5) : utf8_head(softkey_label_text(shown_softkeys[i]), 5);
    if (label.empty()) continue;  // no stray band in an empty key
    canvas.DrawTextCentered(15 + 32 * i, kSoftkeyY + 1, kTextFont, label, true, true, -1);
  }
}
