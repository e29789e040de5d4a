// The contact-list screens' view of the GUI: the minibrowser, the current
// identity, settings, calls and transfers, for ContactUtils.

#include "csta/call_control.h"
#include "gui/gui_minibrowser.h"
#include "gui/gui_object.h"
#include "models/presence.h"
#include "settings/language.h"
#include "sip/sip_interface.h"
#include "gui/lists/contact_list_screens.h"

namespace {

class contact_list_links final : public contact_list_host {
 public:
  explicit contact_list_links(gui_object& gui) : gui_(gui) {}

  // The screens, which live as long as this side does.
  ContactUtils& screens() { return screens_; }

  ContactManagerRegistry& registry() override { return gui_.contact_registry(); }
  bool open_document(const str& path, bool new_context, const str& fragment, bool trusted) override {
    return gui_.MbOpenXml(path, new_context, fragment, trusted);
  }
  bool has_function(const str& kind, const str& name) override { return browser().MbHasVar(kind, name); }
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
  str shown_document() override {
    if (!gui_.minibrowser_owns_screen() || !browser().has_context()) return str();
    return browser().current().get_uri().ToString(true);
  }
  void refresh() override {
    const str selected = browser().selected_item_id();
    if (!selected.empty()) browser().MbSelectItemById(selected);
    gui_.MbRefresh();
  }
  str input_text() override { return browser().has_context() ? browser().current().typed : str(); }
  int text_entry_mode() override { return gui_.input_mode; }
  void set_text_entry_mode(int mode) override { gui_.input_mode = mode; }
  int current_identity_number() override { return gui_.current_identity_number(); }
  bool identity_registered(int n) override { return gui_.identity_is_usable(n); }
  bool is_ocs_identity(int n) override { return gui_.links().sip.is_ocs_identity(n - 1); }
  str scalar_setting(int id) override { return gui_.setting(static_cast<sid::setting_name>(id)); }
  str identity_setting(int id, int n) override { return gui_.setting(static_cast<aid::array_setting_name>(id), n); }
  str text(int item) override { return get_text(item); }
  void show_message(const str& title, const str& text) override { gui_.show_message(title, text, 0, 0); }
  void dial(const str& number, const Contact* contact) override {
    CallControl& calls = gui_.links().call_control;
    int call_id = 0;
    if (calls.make_call(gui_.usable_identity_address(), number, false, call_id) != CallControl::Ok) return;
    if (contact != nullptr) (void)calls.update_call_contact(call_id, *contact);
  }
  bool transfer(const str& number) override {
    gui_object::channel_iterator call = gui_.find_channel(line_status::holding);
    if (!call.valid()) call = gui_.find_channel(line_status::ringing);
    if (!call.valid()) return false;
    gui_.transfer_source = call;
    gui_.MbClose();
    gui_.dial(gui_.audio_device, number, gui_.usable_identity_address(), str());
    return true;
  }
  void delete_offhook_channels() override { gui_.delete_channels(line_status::offhook, 6); }
  bool in_transfer_state() override { return gui_.state == gui_state::transfer; }
  bool transfer_target_pending() override { return gui_.awaiting_transfer_target; }
  void set_transfer_target_pending() override { gui_.awaiting_transfer_target = true; }
  void show_addressbook() override { gui_.goto_state(gui_state::addressbook); }
  int presence_state(const str& address) override {
    return gui_.links().presence.Request(identity_index(), address, screens_.presence_changed_handler());
  }
  str presence_key(const str& address) override { return Presence::MakeKey(identity_index(), address); }
  str presence_contact(const str& key) override {
    str contact;
    return gui_.links().presence.Find(key, contact) != 0 ? contact : str();
  }
  void register_call_list_functions(bool transfer) override { gui_.call_list_screen().RegisterFunctions(0, transfer); }

 private:
  minibrowser::browser& browser() { return gui_.mb_component().browser; }
  unsigned identity_index() { return static_cast<unsigned>(gui_.current_identity()); }
  gui_object& gui_;
  ContactUtils screens_{*this};
};

}  // namespace

void gui_object::link_contact_lists() {
  if (!contact_list_links_) contact_list_links_ = std::make_unique<contact_list_links>(*this);
}

ContactUtils& gui_object::contact_list_screen() {
  link_contact_lists();
  return static_cast<contact_list_links&>(*contact_list_links_).screens();
}
