// The Multicast screen's side on the GUI: function keys of the type
// "multicast" page a group by sending and receiving an RTP stream on the
// group's address. The streams and the screen are the call features';
// here are what the streams tell and gui_object's forwards.

#include "gui/gui_minibrowser.h"
#include "gui/gui.h"

// ---- What the streams tell ----------------------------------------------------------

void gui_call_features_listener::multicast_page_opened() {
  auto text = [&gui = gui_](const str&, const str&, const str&, const str&, str&) {
    return gui.features_.multicast_page_text();
  };
  gui_.mb_component().browser.MbAddVar(str("Text"), str("generate"), text, str(), false);
  gui_.MbOpenXml(str("xml/gui/state_multicast.xml"));
}

void gui_call_features_listener::multicast_page_closed() {
  gui_.mb_component().browser.MbRemoveVar(str("Text"), str("generate"));
}

void gui_call_features_listener::multicast_streams_changed() {
  gui_.MbRefresh();
  if (gui_.machine_.state == gui_state::multicast && !gui_.minibrowser_owns_screen())
    gui_.state_machine().DisplayState(false, false);
}
