#pragma once
// What the minibrowser needs of the GUI's display: the screen and the soft
// keys.
// The GUI implements it and hands it to the browser at construction; tests
// hand a recording fake.

#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"
#include "gui/minibrowser/events.h"
#include "gui/state/gui_state.h"

class Canvas;

namespace minibrowser {

// Soft-key ids: Ok, abort and reload, and the first of the four document
// keys (60..63, pressed as "F_REMOTE_F1".."F_REMOTE_F4").
constexpr int kSoftkeyOk = 1;
constexpr int kSoftkeyAbort = 75;
constexpr int kSoftkeyUpdate = 91;
constexpr int kSoftkeyDocument = 60;

class minibrowser_host {
 public:
  virtual ~minibrowser_host() = default;

  // --- screen -----------------------------------------------------------------
  // The 128x64 frame buffer the browser draws images and the loading
  // screen into; flush_display sends it to the display.
  virtual Canvas& canvas() = 0;
  virtual void flush_display() = 0;
  virtual void draw_title(const str& title) = 0;
  virtual void draw_text_page(const str& title, const str& text) = 0;
  // The text word-wrapped to `width` pixels in `font`, lines joined by LF.
  virtual str wrap_text(const str& text, int width, int font) = 0;

  // --- soft keys ----------------------------------------------------------------
  // Labels of the four document keys (slot 0..3 is id 60..63).
  virtual void set_document_label(int slot, const str& label) = 0;
  virtual str document_label(int slot) = 0;
  // The soft-key id of a key action, 0 for none; the label of an id.
  virtual int softkey_for_key_action(const str& key) = 0;
  virtual str softkey_label(int id) = 0;
  // The row of four ids (0 empty), shown from its first page.
  virtual void set_softkeys(const int ids[4]) = 0;
  // The current state's row for the key id, and the row of that id alone.
  virtual void set_state_softkeys(int id) = 0;
  virtual void set_softkey_row(int id) = 0;
  virtual void set_softkey(int id, int position) = 0;
  virtual void draw_softkeys() = 0;
};

}  // namespace minibrowser
