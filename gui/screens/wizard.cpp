// The wizard's side of the setup screens: which page the setup still
// needs, the step from page to page, the start and checker timers, and the
// pictures of the logon page and the start-up.

#include "core/log.h"
#include "gui/screens/screens.h"
#include "settings/adapters.h"
#include "settings/settings.h"

namespace {

// Finds out which setup page is still needed and moves the wizard there. wizard_needed_page reads
// the settings and returns the first gap; wizard_next_page turns it into a page number, kept in
// wizard_step for the key, list and drawing code. The start timer takes the first step after
// start-up. The checker timer repeats the test every half second, so settings that arrive by
// another way can move or end the wizard; it keeps the page found last under kPreviousState and
// acts only on a change.
constexpr int kStartMs = 1000;
constexpr int kCheckerMs = 500;
constexpr const char* kChecker = "wizard_checker";
constexpr const char* kPreviousState = "previous state";

}  // namespace

// ---- Pages -----------------------------------------------------------------------

int gui_screens::wizard_needed_page() {
  if (setting(sid::language).empty() && gui_language_count > 1) return 6;
  // The null test comes first, so without a store the IPv4 settings are still checked and nothing
  // is dereferenced.
  if (settings_.store() == nullptr || !get_ipv6_mode_on(*settings_.store())) {
    str ip = setting(sid::ip_adr);
    str mask = setting(sid::netmask);
    if (ip.empty() || ip == "0.0.0.0" || mask.empty() || mask == "0.0.0.0") return 1;
  }
  // dst and utc_offset can stand in for a time zone, but only together; one of them alone still
  // asks for page 8.
  if (setting(sid::timezone).empty() && (setting(sid::dst).empty() || setting(sid::utc_offset).empty())) return 8;
  if (setting(sid::tone_scheme).empty()) return 7;
  str logon = setting(sid::logon_wizard);
  // The identities matter only when logon_wizard is on or reads "skip welcome"; otherwise setup
  // ends here.
  if (!parse_bool(logon, false) && !logon.equals("skip welcome")) return 0;
  for (int n = 1; n <= kIdentities; ++n)
    if (identities_.identity_is_usable(n)) return 0;
  return 9;
}

int gui_screens::wizard_next_page() {
  display_.set_softkeys(list<int>(), true);
  int needed = wizard_needed_page();
  TimerManager& timers = services_.timers;
  if (timers.GetTimerState(kChecker) != 2) {
    var_set* vars = timers.GetData(kChecker);
    // Recording the page keeps the next checker tick from taking this step for a change.
    if (vars != nullptr) vars->numbers.insert(kPreviousState, needed);
  }
  switch (needed) {
    case 6:
    case 7:
      // build_wizard_list reads the page from wizard_step, so the step must be set before the list
      // is built.
      wizard_step = needed;
      build_wizard_list();
      return needed;
    case 1:
      return 1;
    case 8:
      wizard_step = 8;
      zone_list_reduced = true;
      build_wizard_list();
      return 8;
    default:
      break;
  }
  // Step 10 is kept because it tells the code below that the logon page is being left, which leads
  // to the registrations. From any other step the logon page itself may come next.
  if (wizard_step != 10) wizard_step = 0;
  features_.refresh_forwarding_states();
  for (int n = 1; n <= kIdentities; ++n)
    if (identities_.identity_is_configured(n)) return 0;
  if (wizard_step == 10) {
    wizard_step = 9;
    account_edit_step = 0;
    selected_identity = 0;
    goto_returning(gui_state::registrations);
    return 9;
  }
  if (logon_wizard_enabled != 0) {
    wizard_step = 10;
    return 10;
  }
  return 0;
}

// ---- Timers ----------------------------------------------------------------------

void gui_screens::wizard_timer_expired(void* screens, void*) {
  gui_screens* s = static_cast<gui_screens*>(screens);
  // display_wizard draws whatever wizard_step names, so the result is assigned first.
  s->wizard_step = s->wizard_next_page();
  if (s->wizard_step != 0)
    s->display_wizard();
  else
    s->machine_.goto_best_state(true);
}

void gui_screens::wizard_checker_tick(const str&, TimerManager* manager) {
  TimerManager::ManagerTimer* entry = manager->Find(kChecker);
  // data1 is the object that enter_wizard passed when it started the checker.
  gui_screens* s = entry != nullptr ? static_cast<gui_screens*>(entry->data1) : nullptr;
  if (s == nullptr) return;
  int needed = s->wizard_needed_page();
  if (needed == 0) {
    manager->Stop(kChecker);
    // Only a GUI still busy with the wizard is sent to idle; a user on some other screen is left
    // there.
    if (s->machine_.state == gui_state::wizard || s->editing_for_wizard()) s->machine_.goto_state(gui_state::idle);
    return;
  }
  var_set* vars = manager->GetData(kChecker);
  const int* previous = vars != nullptr ? vars->numbers.find(kPreviousState) : nullptr;
  // A missing record counts as 0. needed cannot be 0 here, so the wizard then takes a step.
  if (needed == (previous != nullptr ? *previous : 0)) return;
  s->wizard_next_page();
  s->machine_.DisplayState(true, true);
}

void gui_screens::start_logon_wizard() {
  if (machine_.state == gui_state::wizard) return;
  if (logon_wizard_enabled != 0) {
    // Set before the state change, since enter_wizard chooses its work by wizard_step.
    wizard_step = 10;
    machine_.goto_state(gui_state::wizard);
    log_printf(LOG_INFO, LOG_MOD_GUI, "Start Logon Wizard\n");
  } else {
    machine_.goto_best_state(true);
  }
}

void gui_screens::wizard_abort() {
  // Pages 1 to 9 are those of the first setup and leave to the menu; the logon page and the pages
  // opened from the settings go to the settings.
  if (wizard_step >= 1 && wizard_step <= 9) {
    menu_page = 0;
    goto_returning(gui_state::menu);
  } else {
    machine_.goto_state(gui_state::settings);
  }
}

// ---- State handlers ------------------------------------------------------------

void gui_screens::enter_wizard() {
  // The start-up entry (page 0) only arms the start timer; a page asked
  // for from elsewhere is shown at once.
  bool first = wizard_first != 0;
  // Cleared on the first entry whatever the page, so no later entry is taken for the start-up.
  wizard_first = 0;
  if (first && wizard_step == 0) {
    events.raise(&screens_events::setup_finished);
    if (!wizard_timer.armed()) TIMEOUT_START(wizard_timer, kStartMs, wizard_timer_expired, 0, this, nullptr);
    return;
  }
  int needed = wizard_needed_page();
  if (needed != 0) {
    TimerManager& timers = services_.timers;
    timers.Start(kChecker, kCheckerMs, wizard_checker_tick, -1, this, nullptr);
    var_set* vars = timers.GetData(kChecker);
    // Without this record the first tick would compare with 0 and redraw the page just opened.
    if (vars != nullptr) vars->numbers.insert(kPreviousState, needed);
  }
  int page = wizard_step;
  // Pages below 6 are not entered this way and go to idle. Pages 10 and 14 to 18 match no branch,
  // as they need no preparation.
  if (page < 6 || page > 18) {
    machine_.goto_state(gui_state::idle);
  } else if (page == 6 || page == 7 || page == 11 || page == 12) {
    build_wizard_list();
  } else if (page == 8 || page == 13) {
    zone_list_reduced = page == 8;
    // Makes the list select by the stored settings instead of by the entry chosen before.
    zone_list_preselect = true;
    build_wizard_list();
  } else if (page == 9) {
    const str typed = edit_.edit_buffer;
    int at = typed.find('@');
    if (at >= 1) {
      if (settings* store = settings_.store()) {
        store->set_array_value(aid::user_name, 1, typed.left(at));
        str rest = typed.substr(at + 1);
        int second = rest.find('@');
        // The host ends at a second '@': the text 12@pbx@x gives user 12 and host pbx.
        store->set_array_value(aid::user_host, 1, second >= 0 ? rest.left(second) : rest);
      }
      wizard_step = wizard_next_page();
    } else if (at < 0 || typed.substr(1).find('@') < 0) {
      wizard_step = wizard_next_page();
    } else {
      wizard_step = 0;
    }
    if (wizard_step == 0) machine_.goto_state(gui_state::idle);
  }
}

void gui_screens::leave_wizard() {
  logon_page_shown = false;
  // An armed start timer would otherwise bring up a page after the wizard was left. The checker
  // keeps running and stops itself once nothing is needed.
  wizard_timer.stop();
}

// ---- Pictures -------------------------------------------------------------------

// A desk phone in outline, the welcome picture of the logon page.
void gui_screens::draw_welcome_image() {
  Canvas& canvas = canvas_;
  canvas.DrawHLine(8, 20, 48, true);
  canvas.DrawHLine(8, 56, 48, true);
  canvas.DrawVLine(8, 20, 37, true);
  canvas.DrawVLine(55, 20, 37, true);
  canvas.DrawHLine(4, 8, 56, true);
  canvas.DrawHLine(4, 14, 56, true);
  canvas.DrawVLine(4, 8, 7, true);
  canvas.DrawVLine(59, 8, 7, true);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      // The last key starts at (38, 44) and ends at (43, 48), inside the body that spans columns 8
      // to 55 and rows 20 to 56.
      int x = 18 + col * 10, y = 28 + row * 8;
      canvas.DrawHLine(x, y, 6, true);
      canvas.DrawHLine(x, y + 4, 6, true);
      canvas.DrawVLine(x, y, 5, true);
      canvas.DrawVLine(x + 5, y, 5, true);
    }
}

// The start-up picture: the product name in a frame, made once.
void gui_screens::draw_startup_image() {
  static const Image picture = [] {
    // Drawn on a canvas of its own, so making the picture leaves canvas_ untouched.
    Canvas c;
    c.DrawHLine(0, 0, Canvas::kWidth, true);
    c.DrawHLine(0, Canvas::kHeight - 1, Canvas::kWidth, true);
    c.DrawVLine(0, 0, Canvas::kHeight, true);
    c.DrawVLine(Canvas::kWidth - 1, 0, Canvas::kHeight, true);
    c.DrawHLine(16, 22, 96, true);
    c.DrawHLine(16, 40, 96, true);
    c.DrawTextCentered(64, 27, 9, "qelt456-SIP", false, false, -1);
    return Image(display_screenshot_bmp(c));
  }();
  Canvas& canvas = canvas_;
  canvas.Clear();
  canvas.DrawImage(0, 0, picture, 0, picture.width, false, true);
}
