#pragma once
// The GUI's side of its display: the host through which gui_display reads
// the settings and screens, talks to lid and flushes the canvas. gui_object
// owns one with the component on it (gui_object::display_component) and
// its display-light, bell and recording-mark members forward to it.

#include "gui/display/display.h"

class gui_object;

class gui_display_adapter : public gui_display_host {
 public:
  explicit gui_display_adapter(gui_object& gui) : gui_(gui) {}
  gui_display_adapter(const gui_display_adapter&) = delete;
  gui_display_adapter& operator=(const gui_display_adapter&) = delete;

  void flush(bool indicator) override;
  bool connected_call_recording(int& recording) override;
  str edit_text() override;
  int edit_cursor() override;
  str dial_text() override;
  int guess_offset() override;
  bool has_dialogs() override;
  bool call_completion_offered() override;
  int call_count() override;
  bool redirect_always_active() override;
  int audio_device() override;
  bool speaker_forced() override;
  int remote_key_count() override;
  void reset_remote_key(int record, const str& key) override;
  bool minibrowser_owns_screen() override;

 private:
  gui_object& gui_;
};
