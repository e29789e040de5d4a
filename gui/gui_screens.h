#pragma once
// The GUI's side of its resting and setup screens: the host through which
// gui_screens reaches the documents.
// gui_object owns one with the component on it
// (gui_object::screens_component) and its idle, menu, settings and wizard
// members forward to it.

#include "gui/screens/screens.h"

class gui_object;

class gui_screens_adapter : public gui_screens_host {
 public:
  explicit gui_screens_adapter(gui_object& gui) : gui_(gui) {}
  gui_screens_adapter(const gui_screens_adapter&) = delete;
  gui_screens_adapter& operator=(const gui_screens_adapter&) = delete;

  bool minibrowser_owns_screen() override;
  bool document_takes_key() override;
  void open_document(const str& url) override;
  void clear_documents() override;
  void clear_document_contexts() override;
  void show_web_address() override;
  minibrowser::browser& browser() override;
  void refresh_document() override;

 private:
  gui_object& gui_;
};
