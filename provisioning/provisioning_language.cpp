// The GUI and web languages: chosen from the files in flash and the
// language lists of settings files, downloaded when they are URLs, and
// stored in flash in place of the old file of their kind.

#include <cstdio>

#include "core/files.h"
#include "core/log.h"
#include "core/url_fetch.h"
#include "provisioning/provisioning.h"
#include "provisioning/provisioning_host.h"
#include "provisioning/provisioning_lists.h"
#include "settings/language.h"
#include "xml/read_xml.h"
#include "platform/platform.h"
#include "webclient/webclient.h"
#include "xml/xml_tree.h"

namespace {

const char kLanguageDir[] = "/mnt/qeltlang/";
const char kWebTag[] = "web_language";

// What differs between the two kinds.
struct language_kind {
  bool gui;
  const char* prefix;
  const char* root;
  const char* entry;
  const char* word;  // "gui" or "web" in the log lines
};
const language_kind kGuiKind{true, "gui_lang_", "phrases", "phrase", "gui"};
const language_kind kWebKind{false, "web_lang_", "w_phrases", "w_phrase", "web"};

list<str>& names_of(const language_lists& l, const language_kind& k) { return k.gui ? l.gui_names : l.web_names; }
list<str>& files_of(const language_lists& l, const language_kind& k) { return k.gui ? l.gui_files : l.web_files; }
int& count_of(const language_lists& l, const language_kind& k) { return k.gui ? l.gui_count : l.web_count; }


// The name a language file gives itself: the attribute "t" of its element
// "language".
str language_file_name(const str& path) {
  str text = file_read(path);
  if (text.empty()) return str();
  xml_tree tree(text, true);
  auto child = tree.FindChild(str("language"));
  return child.valid() ? child->GetAttribute("t", false) : str();
}

void match_language(const str& name, const str& wanted, int index, int& found, int& fallback, bool english_fallback) {
  if (name.equals(wanted, false)) found = index;
  if (english_fallback && fallback < 0 && name.equals(str("English"), false)) fallback = index;
}

str entry_at(const list<str>& items, int index) {
  int i = 0;
  for (auto it = items.begin(); it.valid(); ++it, ++i)
    if (i == index) return *it;
  return str();
}

void install_texts(const language_kind& k, const str& source, bool from_file) {
  list<str> pairs = read_xml(source, str(k.root), str(k.entry), str("n"), str("t"), from_file);
  if (k.gui)
    set_text(pairs);
  else
    set_web_text(pairs);
}

// A download fetched to file waits here, under a name no listing of the
// kind sees, until it is stored under its own name.
str download_path(const language_kind& k) { return str(kLanguageDir) + "." + k.prefix + "download"; }

// Stores a downloaded file of the kind in place of the stored one: the
// body, or with `downloaded` the file fetched to download_path (removed
// when it is not stored).
void store_language_file(const language_lists& l, const language_kind& k, const str& file_name, const str& body,
                         bool downloaded = false) {
  struct leftover {
    str path;
    ~leftover() {
      if (!path.empty()) std::remove(platform_path(path.c_str()).c_str());
    }
  } download{downloaded ? download_path(k) : str()};
  list<str> stored;
  list_directory(str(kLanguageDir), str(k.prefix), stored);
  if (stored.empty()) {
    log_printf(LOG_CRITIC, LOG_MOD_PHN, "No language file found !?!\n");
    return;
  }
  str old = str(kLanguageDir) + stored.front();
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "Number of language files found: %d !?!\n", stored.count());
  if (!safe_file_name(file_name) || !file_name.starts_with(str(k.prefix), false) ||
      !file_name.ends_with(str(".xml"), false)) {
    log_printf(LOG_CRITIC, LOG_MOD_PHN, "Cannot build proper new file name for file: >%s< !\n", file_name.c_str());
    return;
  }
  if (stored.count() == 1) {
    file_remove(old);
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "Removed file %s sucessfully.\n", old.c_str());
  }
  list<str>& names = names_of(l, k);
  list<str>& files = files_of(l, k);
  auto name_it = names.begin();
  for (auto it = files.begin(); it.valid(); ++it, ++name_it) {
    if (*it == old) {
      files.erase(it);
      if (name_it.valid()) names.erase(name_it);
      break;
    }
  }
  count_of(l, k) = names.count();
  str path = str(kLanguageDir) + file_name;
  bool written = false;
  if (downloaded) {
    written = file_size(download.path) <= write_file_limit(path) &&
              std::rename(platform_path(download.path.c_str()).c_str(), platform_path(path.c_str()).c_str()) == 0;
    if (written) download.path = str();
  } else {
    written = file_write(path, body);
  }
  if (written)
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "Wrote file %s sucessfully.\n", path.c_str());
  else
    log_printf(LOG_CRITIC, LOG_MOD_PHN, "Cannot write file %s !\n", path.c_str());
}

void language_downloaded(provisioning_host& h, const WebUri& url, const str& tag, int code, const str& body,
                         bool to_file) {
  const language_kind& k = tag == kWebTag ? kWebKind : kGuiKind;
  if (code < 200 || code > 299) {
    h.close_provisioning_message();
    h.show_message(get_text_by_key(h.store(), str("setup_language")),
                   get_text_by_key(h.store(), str("download_failed")), 0, 0);
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "on_language_download: Cannot download >%s<. Error >%d<!\n",
               url.ToString().c_str(), code);
    return;
  }
  if (to_file)
    install_texts(k, download_path(k), true);
  else
    install_texts(k, body, false);
  const language_lists lists = h.languages();
  if (k.gui) {
    lists.gui_index = tag.to_int(0);
    lists.gui_language = host_setting(h, sid::language);
  } else {
    lists.web_language = host_setting(h, sid::web_language);
  }
  store_language_file(lists, k, url.GetFileName(true), body, to_file);
  h.close_provisioning_message();
  if (k.gui) h.gui_texts_changed(true);
}

// Over http the file is written as it arrives, never held whole; other
// schemes bring it whole.
void fetch_language(provisioning_host& h, const language_kind& k, const WebUri& url, const str& tag) {
  const str download = download_path(k);
  auto to_file = [&h](const WebUri& fetched, const str& fetched_tag, int code, const str& body) {
    language_downloaded(h, fetched, fetched_tag, code, body, true);
  };
  const url_fetcher& fetches = h.provisioning().fetches;
  if (fetches.fetch_to_file(url, download, to_file, tag, webclient::kMaxUnframedBody)) return;
  fetches.fetch(
      url,
      [&h](const WebUri& fetched, const str& fetched_tag, int code, const str& body) {
        language_downloaded(h, fetched, fetched_tag, code, body, false);
      },
      tag, 0);
}

// Chooses and loads the language of one kind.
void setup_kind(provisioning_host& h, const language_kind& k, bool scan_flash) {
  str wanted = host_setting(h, k.gui ? sid::language : sid::web_language);
  const language_lists lists = h.languages();
  list<str>& names = names_of(lists, k);
  list<str>& files = files_of(lists, k);
  int found = -1, fallback = -1;
  int flash_files = 0;
  if (scan_flash) {
    log_printf(LOG_INFO, LOG_MOD_PHN, "Adding local %s languages from flash to list!\n", k.word);
    list<str> stored;
    list_directory(str(kLanguageDir), str(k.prefix), stored);
    flash_files = stored.count();
    for (auto it = stored.begin(); it.valid(); ++it) {
      str path = str(kLanguageDir) + *it;
      int index = 0, at = -1;
      for (auto f = files.begin(); f.valid(); ++f, ++index)
        if (*f == path) at = index;
      if (at >= 0) {
        match_language(entry_at(names, at), wanted, at, found, fallback, k.gui);
        log_printf(LOG_INFO, LOG_MOD_PHN, "Do not add %s lang: %s, it's already in the list!\n", k.word, path.c_str());
        continue;
      }
      str name = language_file_name(path);
      if (name.empty()) continue;
      log_printf(LOG_INFO, LOG_MOD_PHN, "Adding %s lang:%s, fn:%s\n", k.word, name.c_str(), path.c_str());
      names.push_back(name);
      files.push_back(path);
      match_language(name, wanted, names.count() - 1, found, fallback, k.gui);
    }
  }
  if (found < 0 && (!scan_flash || names.count() > flash_files)) {
    log_printf(LOG_INFO, LOG_MOD_PHN, "Searching for matching %s lang old:%s, new:%s\n", k.word,
               (k.gui ? lists.gui_language : lists.web_language).c_str(), wanted.c_str());
    int index = 0;
    for (auto it = names.begin(); it.valid(); ++it, ++index) match_language(*it, wanted, index, found, fallback, k.gui);
  }
  if (found < 0) {
    if (names.empty() || files.empty()) {
      log_printf(LOG_WARN, LOG_MOD_PHN, "No %s language file found !!!\n", k.word);
      count_of(lists, k) = names.count();
      return;
    }
    found = fallback >= 0 ? fallback : 0;
    log_printf(LOG_INFO, LOG_MOD_PHN, "Falling back to default %s lang at index: %d\n", k.word, found);
  }
  WebUri url(entry_at(files, found), false, false);
  url.NormalizeScheme(true);
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "Using %s lang %s at index:%d from: %s\n", k.word,
             entry_at(names, found).c_str(), found, url.ToString().c_str());
  ProvisioningReplacements(h, url, 0);
  if (uri_is_usable(url)) {
    h.show_provisioning_message(str("setup_language"), str("please_wait"), 0, 0);
    fetch_language(h, k, url, k.gui ? str(found, 0) : str(kWebTag));
  } else {
    str path = url.GetFullPath();
    if (path.empty()) {
      log_printf(LOG_FATAL, LOG_MOD_PHN, "Invalid %s language file name:%s\n", k.word, path.c_str());
    } else if (found >= files.count()) {
      log_printf(LOG_FATAL, LOG_MOD_PHN, "%s language missmatch, fnd:%d, lst:%d\n", k.gui ? "Gui" : "Web", found,
                 files.count());
    } else {
      if (path[0] != '/') path = str("/") + path;
      install_texts(k, path, true);
      if (k.gui) {
        lists.gui_language = wanted;
        lists.gui_index = found;
        h.gui_texts_changed(false);
      } else {
        lists.web_language = wanted;
      }
    }
  }
  count_of(lists, k) = names.count();
}

}  // namespace

void setup_languages(provisioning_host& h, bool gui, bool web, bool scan_flash) {
  h.provisioning().host = &h;
  const language_lists lists = h.languages();
  str shown_gui = get_text_by_key(h.store(), str("language_name"));
  str shown_web = get_web_text_by_key(h.store(), str("language_name"));
  str wanted_gui = host_setting(h, sid::language), wanted_web = host_setting(h, sid::web_language);
  log_printf(LOG_INFO, LOG_MOD_PHN, "Entering setup_language(): gui:%d, web:%d, add:%d\n", gui ? 1 : 0, web ? 1 : 0,
             scan_flash ? 1 : 0);
  log_printf(LOG_INFO, LOG_MOD_PHN, "Gui lang old:%s, new:%s\n", lists.gui_language.c_str(), wanted_gui.c_str());
  log_printf(LOG_INFO, LOG_MOD_PHN, "Web lang old:%s, new:%s\n", lists.web_language.c_str(), wanted_web.c_str());
  log_printf(LOG_INFO, LOG_MOD_PHN, "Currently displaying: gui:%s, web:%s\n", shown_gui.c_str(), shown_web.c_str());
  if (lists.changed) {
    lists.changed = 0;
  } else {
    if (gui && !wanted_gui.empty() && wanted_gui.equals(lists.gui_language, false) &&
        wanted_gui.equals(shown_gui, false)) {
      log_printf(LOG_INFO, LOG_MOD_PHN, "No gui lang changes, skipping it!\n");
      gui = false;
    }
    if (web && !wanted_web.empty() && wanted_web.equals(lists.web_language, false) &&
        wanted_web.equals(shown_web, false)) {
      log_printf(LOG_INFO, LOG_MOD_PHN, "No web lang changes, skipping it!\n");
      web = false;
    }
  }
  if (gui) setup_kind(h, kGuiKind, scan_flash);
  if (web) setup_kind(h, kWebKind, scan_flash);
}
