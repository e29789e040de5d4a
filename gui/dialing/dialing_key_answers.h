#pragma once
// The dialling's answers to the key actions: the edit buffer, its input
// and cursor modes, and the number being dialled.

#include "fkeys/key_host.h"

class gui_calls;
class gui_dialing;
class gui_edit;

class dialing_key_answers final : public key_entry_host {
 public:
  // All outlive the answers.
  dialing_key_answers(gui_dialing& dialing, gui_edit& edit, gui_calls& calls)
      : dialing_(dialing), edit_(edit), calls_(calls) {}
  dialing_key_answers(const dialing_key_answers&) = delete;
  dialing_key_answers& operator=(const dialing_key_answers&) = delete;

  void clear_edit_buffer() override;
  void tidy_number_entry() override;
  int edit_number_enter() override;
  void set_input_mode(int mode) override;
  void set_cursor_mode(int mode) override;

 private:
  gui_dialing& dialing_;
  gui_edit& edit_;
  gui_calls& calls_;
};
