// Menu documents: the items of the shown level become the context's item
// texts, hidden data lines and icons; nested Menu elements stay in the
// document and the context's menu path names the level that is shown.

#include "core/text_util.h"
#include "device/canvas.h"
#include "gui/minibrowser/browser.h"
#include "gui/minibrowser/private.h"
#include "settings/settings.h"

namespace minibrowser {

namespace {

// One item of the level as the parser builds it.
struct menu_item {
  // The name as it stands in the document or as a generator returned it; variables are expanded
  // when it enters the context's items.
  str text;
  // Lines of prefix and value joined by LF, such as "_id:7", which get_line_value takes apart
  // again.
  str data;
  str icon;
  str path;
  bool dropped = false;
};

// The text's first field split at ':' (and at line ends), quotes keeping a
// field whole: an Action's name.
str action_name(const str& action) { return action.field(0, ':', false, true, true); }

// A missing attribute and any unknown value both give 2.
int speedselect_mode(const str& value) {
  if (value == "select") return 1;
  if (value == "off") return 0;
  return 2;
}

// Tells a missing attribute, which takes the given default, from one that is set to false.
int flag_or(const str& value, int absent) { return value.empty() ? absent : (parse_bool(value, true) ? 1 : 0); }

// A MenuItem's hidden data and path; dropped when its Action names no
// registered action or its Name generator gives nothing.
void parse_menu_item(browser& b, const xml_tree& element, const str& parent, menu_item& out) {
  str id = element.GetAttribute("id");
  if (!id.empty()) out.data = browser::MbAppendItemData("_id:", id, out.data);
  for (const xml_tree& child : element.GetChildList()) {
    const str& tag = child.GetTagName();
    if (tag == "Action") {
      str action = child.GetText();
      str name = action_name(action);
      if (name.empty() || !b.MbHasVar("Action", name)) {
        out.dropped = true;
        return;
      }
      out.data = browser::MbAppendItemData("_cb:", action, out.data);
      str item_name = element.GetAttribute("name");
      if (!id.empty()) out.path = str::format("%s/*[@id=\"%s\"]", parent, id);
      else if (!item_name.empty()) out.path = str::format("%s/*[@name=\"%s\"]", parent, item_name);
      else out.path = parent + "/*";
    } else if (tag == "URL") {
      str new_context = child.GetAttribute("new_context");
      if (!new_context.empty()) out.data = browser::MbAppendItemData("_newctx:", new_context, out.data);
      out.data = browser::MbAppendItemData("_url:", b.MbExpand(child.GetText()), out.data);
    } else if (tag == "DetailUrl") {
      out.data = browser::MbAppendItemData("_url2:", b.MbExpand(child.GetText()), out.data);
    } else if (tag == "Name") {
      if (!b.MbHasVar("Name", "generate")) continue;
      // Children are handled in document order, so the generator sees only the data lines of those
      // that stand before Name.
      out.text = b.MbCallGenerator("Name", "generate", out.text, child.GetAttribute("generate"), out.data);
      if (out.text.empty()) {
        out.dropped = true;
        return;
      }
    } else if (tag == "Icon") {
      out.icon = b.MbExpand(child.GetText());
    }
  }
  // Read after the children, so that an explicit xpath replaces the path made for an Action.
  str xpath = element.GetAttribute("xpath");
  if (!xpath.empty()) out.path = xpath;
  if (!out.path.empty()) out.data = browser::MbAppendItemData("_xpath:", out.path, out.data);
}

// A search field: its children set the context's search fields.
void parse_input_field(browser& b, mb_context& c, const xml_tree& element, menu_item& out) {
  str id = element.GetAttribute("id");
  if (!id.empty()) out.data = browser::MbAppendItemData("_id:", id, out.data);
  for (const xml_tree& child : element.GetChildList()) {
    const str& tag = child.GetTagName();
    if (tag == "Handler") {
      str event = child.GetAttribute("event");
      if (event == "timeout") c.query_uri = c.document_uri(b.MbExpand(child.GetText()));
      else if (event == "keypress") c.submit_uri = c.document_uri(b.MbExpand(child.GetText()));
    } else if (tag == "Key") {
      c.submit_key = child.GetText();
    } else if (tag == "Timeout") {
      c.query_delay = child.GetText();
    } else if (tag == "Minimum") {
      c.query_min = b.MbExpand(child.GetText());
    } else if (tag == "Prompt") {
      c.query_prompt = b.MbExpand(child.GetText());
    } else if (tag == "DefaultValue") {
      str value = b.MbExpand(child.GetText());
      // What has been typed survives a new parse of the document; the default only fills an empty
      // field.
      if (!value.empty() && c.typed.empty()) c.typed = value;
    }
  }
}

}  // namespace

// The first line with the prefix wins. The colon belongs to the prefix: "_url:" doesn't match a
// "_url2:" line. No match gives an empty string, just as an empty value does.
str get_line_value(const str& prefix, const str& text) {
  int start = 0;
  while (start < text.length()) {
    int end = text.find('\n', start);
    if (end < 0) end = text.length();
    str line = text.substr(start, end - start);
    if (line.starts_with(prefix)) return line.substr(prefix.length());
    start = end + 1;
  }
  return str();
}

str browser::MbAppendItemData(const str& prefix, const str& value, const str& data) {
  if (data.empty()) return prefix + value;
  return data + "\n" + prefix + value;
}

str browser::selected_item_id() { return get_line_value("_id:", list_.selected_iterators().value_text()); }

void browser::MbSelectItemById(const str& id) {
  if (contexts_.empty()) return;
  str value = str::format("[@id=\"%s\"]", id);
  list<pair<str, str>>& fragment = current().fragment;
  for (pair<str, str>& p : fragment) {
    if (p.first == "sel") {
      p.second = value;
      return;
    }
  }
  fragment.push_back(pair<str, str>("sel", value));
}

void browser::MbParseMenu(const xml_tree& menu) {
  if (contexts_.empty()) return;
  MbResetListDocument(mb_doc_menu, menu);
  mb_context& c = current();
  str sel;
  find_pair_value(c.fragment, "sel", sel);
  int slash = c.menu_path.rfind("/");
  str parent = slash >= 0 ? c.menu_path.left(slash) : c.menu_path;
  if (parent.empty()) {
    c.set_menu_path("/*/*");
    parent = "/*";
  }
  const xml_tree* preselected = &menu.Xpath(sel.empty() ? c.menu_path : str::format("/*/MenuItem%s", sel));
  // The menu path's element (the submenu left by going up) is selected
  // unless the context keeps a selection: going back or a refresh finds
  // the list where it was.
  if (!preselected->IsValid() || (sel.empty() && c.has_saved_selection())) preselected = nullptr;
  const xml_tree& level = menu.Xpath(parent);
  // The level is walked below; keep it apart from later evaluations.
  xml_tree level_copy = level.IsValid() ? level : xml_tree();
  // The loop must walk the tree's own elements: the preselected one is recognised by its address,
  // which the children of the copy don't share.
  const xml_tree* level_in_tree = level.IsValid() ? &level : nullptr;

  MbSetTitle(level_copy);
  MbParseSoftKeys(level_copy);
  int selected = -1;
  bool any_icon = false;
  if (level_in_tree != nullptr) {
    for (const xml_tree& child : level_in_tree->GetChildList()) {
      const str& tag = child.GetTagName();
      bool item = tag == "MenuItem";
      bool nested = tag == "Menu";
      bool field = tag == "InputField";
      if (!item && !nested && !field) continue;
      menu_item out;
      out.text = xml_item_name(child);
      // An item's own sel attribute overrides an earlier choice, so the last one set wins. The
      // preselected element counts only while nothing is selected.
      if (parse_bool(MbExpand(child.GetAttribute("sel")), true) ||
          ((item || nested) && &child == preselected && selected < 0))
        selected = c.items.count();
      if (item) {
        parse_menu_item(*this, child, parent, out);
      } else if (nested) {
        str id = child.GetAttribute("id");
        str name = child.GetAttribute("name");
        if (!id.empty()) out.path = str::format("%s/Menu[@id=\"%s\"]/*", parent, id);
        else if (!name.empty()) out.path = str::format("%s/Menu[@name=\"%s\"]/*", parent, name);
        else out.dropped = true;
        if (!out.dropped) out.data = MbAppendItemData("_xpath:", out.path, out.data);
      } else {
        parse_input_field(*this, c, child, out);
      }
      if (out.dropped) continue;
      // The three lists grow together, so that one index means the same item in each; a dropped
      // item enters none of them.
      c.items.push_back(MbExpand(out.text));
      c.item_data.push_back(out.data);
      c.item_icons.push_back(out.icon);
      if (!out.icon.empty()) any_icon = true;
    }
  }
  // Either no icons at all or one entry per item, empty for an item without one.
  if (!any_icon) c.item_icons.clear();
  canvas_.Clear();
  MbSetSoftKeys(1);
  // These attributes come from the shown level: a submenu without them gets the defaults, not its
  // parent's values.
  c.speedselect = speedselect_mode(level_copy.GetAttribute("speedselect"));
  c.selectable = flag_or(level_copy.GetAttribute("selectable"), 1);
  c.has_scrollbar = flag_or(level_copy.GetAttribute("has_scrollbar"), 1);
  c.sort = flag_or(MbExpand(level_copy.GetAttribute("sort")), 0);
  MbLayoutList(c.selectable, c.speedselect, c.has_scrollbar, c.sort, selected);
  // From here on a display call without reparse only lays the list out again.
  c.load_state = mb_shown;
}

}  // namespace minibrowser
