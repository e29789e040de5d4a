#pragma once
// The GUI's side of the pushed call view: the host through which
// gui_web_push reads the setting, the calls and texts and reaches the web
// server's push clients. gui_object owns one with the component on it
// (gui_object::web_push_component) and its push members forward to it.

#include "gui/web_push/web_push.h"

class gui_object;

class gui_web_push_adapter : public gui_web_push_host {
 public:
  explicit gui_web_push_adapter(gui_object& gui) : gui_(gui) {}
  gui_web_push_adapter(const gui_web_push_adapter&) = delete;
  gui_web_push_adapter& operator=(const gui_web_push_adapter&) = delete;

  bool push_enabled() override;
  bool has_web_push_clients() override;
  void push_web_status(const str& fragment) override;
  str web_text(int id) override;
  str format_remote_identity(const str& party) override;
  str call_lists_html() override;
  bool call_by_id(int id, web_push_call& call) override;
  bool first_call(web_push_call_kind kind, web_push_call& call) override;
  void set_call_picture(int id, const WebUri& picture) override;

 private:
  gui_object& gui_;
};
