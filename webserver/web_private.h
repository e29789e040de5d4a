#pragma once
// What the files of the web server share: the password rules, the
// template command words, the conventions of the field commands and the
// command families.

#include "core/log.h"
#include "core/str.h"
#include "settings/setting_ids.h"
#include "webserver/webserver.h"

// --- passwords ------------------------------------------------------------------

// "Set" for a password: not empty and not the default "7391".
bool web_password_set(const str& password);
// Equal lengths and bytes, in time that does not depend on where they
// differ.
bool web_secret_equal(const str& a, const str& b);
// Installs the web texts of the page directory's language when nothing
// else has installed web texts yet.
void web_texts_ensure(const webserver& ws);

// Log lines of the web server (module 0).
#define WEB_LOG(level, ...)                                                  \
  do {                                                                       \
    if (log_get_level(0) >= (level)) log_printf((level), 0, __VA_ARGS__);    \
  } while (0)

// --- template commands -----------------------------------------------------------

// One command: the text after "ssi", cut into words at blanks, CR and LF;
// a word in double quotes keeps its blanks and loses its quotes.
struct web_command {
  explicit web_command(const str& command);
  str text;
  str keyword;
  str word(int index) const;
  // From the start of word 1 to the end, as written.
  str rest() const;
};

// The page (a name without query) is one of the administrator's: an entry
// the navigation marks administrator only, or a tab of a line entry.
bool admin_only_page(const str& page);

// Conventions of the field commands.
str setting_value_of(const webserver& ws, const str& name);
bool setting_is_read_only(const webserver& ws, const str& name);
// The web text of a label key, URL-decoded in form mode.
str label_text(const webserver& ws, const str& key);
str html_attr_escape(const str& text);
str help_link_html(const webserver& ws, const str& anchor);
str tabindex_attribute(const webserver& ws);
str option_html(const str& value, const str& text, const str& current, const str& cell_id,
                const str& target_id, bool no_newline);
// The part of a setting-name argument before its first "$".
str help_anchor(const str& argument);
// An argument with the line placeholder replaced.
str line_name(const webserver& ws, const str& argument);

// The command families: each gives true when it knows the keyword and puts
// its HTML into `out`.
bool skip_command(webserver& ws, const web_command& c, str& skip);
bool skipping_command(const web_command& c, str& skip);
bool field_command(webserver& ws, const web_command& c, str& out);
bool fkey_command(webserver& ws, const web_command& c, str& out);
bool tbook_command(webserver& ws, const web_command& c, str& out);
bool info_command(webserver& ws, const web_command& c, str& out);
bool decor_command(webserver& ws, const web_command& c, str& skip, str& out);

// Key-event and key-type option lists of the function-key editors.
str keyevent_options_html(const webserver& ws, int mode, int index, int group, bool no_newline);
str fkey_type_options_html(const webserver& ws, const str& current, const str& cell_id, const str& target_id);
str fkey_table_html(const webserver& ws);
str fkey_row_html(const webserver& ws, int index, bool blue, const str& label);
