#pragma once
// The GUI's side of its fetches: the host through which gui_fetch shows
// the provisioning pop-up and starts the software update. gui_object owns it with its component
// (gui_object::fetch_component) and its fetch members forward to it.

#include "gui/fetch/fetch.h"

class gui_object;

class gui_fetch_adapter : public gui_fetch_host {
 public:
  explicit gui_fetch_adapter(gui_object& gui) : gui_(gui) {}
  gui_fetch_adapter(const gui_fetch_adapter&) = delete;
  gui_fetch_adapter& operator=(const gui_fetch_adapter&) = delete;

  void close_message(int id, bool stay) override;
  void show_message(const str& title, const str& text, int ms, int id) override;
  str text_by_key(const str& key) override;
  void software_update(const str& url) override;

 private:
  gui_object& gui_;
};
