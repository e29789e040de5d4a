// What the contact-list screens ask of the components above them: the
// minibrowser, the text entry, the identities and the calls, answered for
// ContactUtils until those components subscribe themselves.

#include "gui/gui_minibrowser.h"
#include "gui/gui.h"
#include "gui/lists/contact_list_screens.h"

namespace {

class contact_list_links final : public contact_list_events {
 public:
  contact_list_links(gui_object& gui, ContactUtils& screens) : gui_(gui), subscription_(screens.events, *this) {}

  void open_document(const str& path, bool new_context, const str& fragment, bool trusted, bool& opened) override {
    opened = gui_.MbOpenXml(path, new_context, fragment, trusted);
  }
  void has_function(const str& kind, const str& name, bool& has) override { has = browser().MbHasVar(kind, name); }
  void add_function(const str& kind, const str& name, std::function<str(const str&)> handler) override {
    auto call = [handler = std::move(handler)](const str&, const str&, const str& arg, const str& arg2, str&) {
      return handler(arg.empty() ? arg2 : arg);
    };
    browser().MbAddVar(kind, name, call, str(), true);
  }
  void add_close_callback(const ComposedId& key, std::function<void()> callback) override {
    if (!browser().has_context()) return;
    browser().current().handler.Register(0, key, [callback = std::move(callback)](var_set&) { callback(); });
  }
  void close_context() override { gui_.MbClose(); }
  void shown_document(str& path) override {
    if (!gui_.minibrowser_owns_screen() || !browser().has_context()) return;
    path = browser().current().get_uri().ToString(true);
  }
  void refresh() override {
    const str selected = browser().selected_item_id();
    if (!selected.empty()) browser().MbSelectItemById(selected);
    gui_.MbRefresh();
  }
  void input_text(str& text) override {
    if (browser().has_context()) text = browser().current().typed;
  }
  void text_entry_mode(text_mode& mode) override { mode = gui_.edit_component().input_mode; }
  void set_text_entry_mode(text_mode mode) override { gui_.edit_component().input_mode = mode; }
  void identity_registered(int n, bool& registered) override {
    registered = gui_.identities_component().identity_is_usable(n);
  }
  void usable_identity_address(str& address) override {
    address = gui_.identities_component().usable_identity_address();
  }
  void show_message(const str& title, const str& text) override { gui_.show_message(title, text, 0, 0); }
  void transfer(const str& number, bool& done) override {
    gui_calls::channel_iterator call = gui_.calls_component().find_channel(line_status::holding);
    if (!call.valid()) call = gui_.calls_component().find_channel(line_status::ringing);
    if (!call.valid()) return;
    gui_.calls_component().marks.transfer_source = call;
    gui_.MbClose();
    gui_.calls_component().dial(gui_.audio_.audio_device, number, gui_.identities_component().usable_identity_address(),
                                str(), false);
    done = true;
  }
  void delete_offhook_channels() override {
    gui_.calls_component().delete_channels(line_status::offhook, line_status::offhook, 6);
  }
  void transfer_target_pending(bool& pending) override {
    pending = gui_.calls_component().marks.awaiting_transfer_target;
  }
  void set_transfer_target_pending() override { gui_.calls_component().marks.awaiting_transfer_target = true; }

 private:
  minibrowser::browser& browser() { return gui_.mb_component().browser; }
  gui_object& gui_;
  contact_list_events_registration subscription_;
};

}  // namespace

void gui_object::link_contact_lists() {
  if (!contact_list_links_) contact_list_links_ = std::make_unique<contact_list_links>(*this, contact_list_screens_);
}

ContactUtils& gui_object::contact_list_screen() {
  link_contact_lists();
  return contact_list_screens_;
}
