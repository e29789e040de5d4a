#pragma once
// The GUI's display: the soft keys (their labels, the row of the current
// screen and its pages, the idle row, key actions and F1..F4 presses as
// soft keys), the display light (temporarily on,
// blinking, constantly on or off) with its timers, the backlight level and
// clear requests to lid, the short "display disabled" period during which
// frames are not sent, the bell of the Ringing screen and the blinking mark
// of a recorded call. It owns the canvas every screen draws on. It reads
// the settings, the state machine and the phone's display device it is
// handed, sends on the link to lid, and asks the screens to draw, and the
// components above what they hold, through its events.
//
// Its operations live in one file per facet:
//   softkeys.cpp          soft-key table, row and pages
//   idle_softkeys.cpp     the idle row, key actions as soft keys
//   softkey_names.cpp     what a press of F1..F4 stands for
//   light.cpp             display light, disabled period, lid requests
//   ringer_animation.cpp  the bell frames
//   recording_dot.cpp     the mark of a recorded call
//   screen_drawing.cpp    word wrap, text pages, call/message/edit screens

#include "Common/eventloop/timer.h"
#include "core/event_list.h"
#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"
#include "device/canvas.h"
#include "gui/base/services.h"
#include "gui/base/gui_records.h"
#include "gui/base/selection_list.h"
#include "gui/display/display_events.h"
#include "settings/setting_ids.h"

class DisplayDevice;
class FkeyDefinition;
class gui_state_machine;

class gui_display {
 public:
  enum display_light_mode_t : int { temporarily_on = 0, blinking = 1, constant_on = 2, constant_off = 3 };

  static constexpr int kSoftkeyIds = 99;
  static constexpr int kSoftkeyRow = 24;
  static constexpr int kIdentities = 12;

  // Its requests to lid (the backlight, the lid's clear) go on `lpcp`; the
  // light turns the display device of `phone`; `machine` says which screen
  // is up; the canvas is flushed to `flush_to`. Each outlives the display.
  gui_display(gui_settings_view& settings, lpcp_link& lpcp, gui_host& phone, gui_state_machine& machine,
              canvas_owner& flush_to)
      : settings_(settings), lpcp_(lpcp), phone_(phone), machine_(machine), flush_to_(flush_to) {}
  gui_display(const gui_display&) = delete;
  gui_display& operator=(const gui_display&) = delete;

  // ---- Soft keys (softkeys.cpp) ----
  void init_softkey_labels();
  void clear_document_softkeys();
  // The key name of soft key `id`, and the label shown for it (blanks in
  // the off phase of a blinking key); empty outside the table.
  str softkey_label(int id) const;
  str softkey_label_text(int id) const;
  // Ends the row after `count` keys, spread over pages past four.
  void lay_out_softkey_pages(int count);
  // `id` -1 ends the row at `position`.
  void set_softkey(int id, int position);
  void set_softkeys(const list<int>& ids, bool from_start);
  void set_softkeys(int id, bool from_start);
  void set_softkey_row(int id, bool from_start);
  bool has_softkeys() const;
  // The soft key whose key name is `name`; 0 for none or a name that
  // several keys share.
  int softkey_by_name(const str& name);
  void draw_title(const str& title);
  // The soft-key bar: the row's keys from softkey_first, or the call's
  // context-key images while those are on.
  void draw_softkeys();

  // ---- The idle screen's soft keys (idle_softkeys.cpp) ----
  // The four idle keys' definitions, owned by the keys above and handed
  // here once; an idle key not handed has no action.
  void set_idle_keys(FkeyDefinition* const (&keys)[4]);
  // The idle row: the status key, the idle keys' XML labels or the soft
  // keys of their actions; set as the row and returned.
  list<int> idle_softkeys();
  // The soft key of a key action "NAME(states)" in the current state; 0
  // when the action shows none here.
  int softkey_for_key_action(const str& action);
  void reset_fkey_remote_states();
  // What a press of F1..F4 stands for (softkey_names.cpp): DKEY_Fn for a
  // set idle key on the idle screen, else the shown soft key's name; other
  // keys, empty and blank soft keys give the key itself.
  str softkey_key_name(const str& key);

  // ---- Screens and word wrap (screen_drawing.cpp) ----
  static str fit_text_head(const str& text, int width, int font);
  static str fit_text_tail(const str& text, int width, int font);
  static int utf8_last_char_length(const str& text);
  int text_width(const str& text, int font) const;
  str wrap_text(int width, const str& text, int font) const;
  str cut_last_word(int width, const str& text, int font) const;
  void draw_wrapped_text(int x, int y, int width, int height, const str& text, int font);
  // `keys` are four soft-key ids; -1 first leaves the row unchanged.
  void draw_text_page(bool framed, const str& title, const str& text, const int keys[4]);
  // `line_mode` 0 plain, 1 the last typed character inverted, 2 a cursor.
  void draw_number_line(int y, const str& text, int line_mode);
  void draw_call_screen(const str& title, const str& main, const str& right, const str& left, int icon,
                        const int keys[4], int line_mode);
  void draw_plain_call_screen(const str& title, const str& main, const str& right, const int keys[4],
                              int line_mode);
  void draw_message_screen(const str& title, const str& text, const str& bottom, const int keys[4]);
  void draw_edit_screen(const str& title, const str& text, int cursor, const int keys[4]);

  // ---- Display light (light.cpp) ----
  void set_display_light(int mode);
  void restore_display_light();
  void display_light_on();
  void display_light_off();
  static void toggle_light(void* display, void*);
  static void light_timeout(void* display, void*);
  void disableDisplay(bool disable = false);
  static void enable_display_timeout(void* display, void*);
  bool display_disabled() const { return display_disabled_flag != 0; }
  void send_backlight(int level);
  void send_display_clear_lid();

  // ---- The bell of the Ringing screen (ringer_animation.cpp) ----
  // The next bell frame, then a flush.
  void draw_ringer_animation();
  void draw_ringer_frame(const str& bmp);

  // ---- The mark of a recorded call, every second flush (recording_dot.cpp) ----
  void draw_recording_dot();

  // The canvas sent to the display, with the audio device's icon drawn
  // first when `indicator` is set.
  void flush(bool indicator) { canvas.Flush(flush_to_, indicator); }

  // Raised for the start-up picture, the padlock and the dropped digits.
  event_list<display_events> events;

  ::softkey_label softkey_labels[kSoftkeyIds];
  int softkey_first = 0;  // the row position shown on F1
  int softkey_row[kSoftkeyRow] = {};
  int softkey_page = 0;
  int shown_softkeys[4] = {};  // the ids on F1..F4 as last drawn
  int context_key_ids[4] = {10, 10, 10, 10};
  int softkey_images_on = 0;
  Image softkey_images[4];
  int softkey_action_map_built_ = 0;
  smap<str, int> softkey_action_map_;  // key name to id; shared names give 0
  display_light_mode_t display_light = constant_on;
  timeout display_light_timer;
  int backlight_level = 0;
  bool blink_phase_ = false;  // the display light's blink step
  int display_disabled_flag = 0;
  timeout display_disable_timer;
  int ringer_frame = 0;
  Image images[12];  // further images the screens draw
  Canvas canvas;  // the 128x64 frame
  int recording_dot_count = 0;

  // The display's answers to the selection list (whether soft keys show,
  // whether one blinks) and its part in what the list draws around it
  // (the title, the soft keys), subscribed by the list's owner for as long
  // as both live (display_list_answers.cpp).
  class list_answers final : public selection_list_events {
   public:
    list_answers(gui_display& display, SelectionListCtx& list);
    void has_softkeys(bool& shown) override;
    void softkeys_blinking(bool& blinking) override;
    void draw_title(const str& title) override;
    void draw_softkeys() override;

   private:
    gui_display& display_;
    event_subscription<selection_list_events> registration_;
  };

 private:
  // The answer to a question on `events`, from its empty value.
  template <class Answer>
  Answer ask(void (display_events::*question)(Answer&)) {
    return events.ask(question, Answer{});
  }

  gui_settings_view& settings_;
  lpcp_link& lpcp_;
  gui_host& phone_;
  gui_state_machine& machine_;
  canvas_owner& flush_to_;
  FkeyDefinition* idle_keys_[4] = {};
};

// Registers the display's steps around state changes and its switch
// (display_states.cpp).
class gui_screen_stack;
void register_display_states(gui_screen_stack& stack, gui_display& display);
