/*
 * Turns a list of layout groups into an XML document by drawing values from cursors and
 * single-value fields. ApplyLayout decides how often a group is written, with GroupHasValues as
 * the entry test for open-ended ones, and hands its parameters to InsertIntoXml, which finds the
 * target element and writes there. Writing consumes: cursors advance, and cause, system status and
 * error go back to none, so a CstaXmlValues serves one document and the order of the parameters
 * decides which value each gets. The `more` flag travels back up to end open-ended groups.
 */
#include "csta/csta_layout.h"

#include "core/log.h"
#include "csta/csta_names.h"
#include "xml/xml_tree.h"

namespace {

using Type = CstaXmlParamType;

// The element a path leads to below `base`; `base` itself for an empty path.
xml_tree& element_at(xml_tree& base, const list<str>& path, bool reuse) {
  if (path.empty()) return base;
  return *base.FindOrCreatePath(path, str(), reuse);
}

// The error table of a category; -1 for the categories without one.
int error_table(int category) {
  // One number names different errors in different categories: 1 is InvalidObjectState among the
  // state errors but ResourceBusy among the system errors.
  switch (category) {
    case CstaCategory::Operation:
      return CstaEnumTable::OperationError;
    case CstaCategory::Security:
      return CstaEnumTable::SecurityError;
    case CstaCategory::StateIncompatibility:
      return CstaEnumTable::StateError;
    case CstaCategory::SystemResourceAvailability:
      return CstaEnumTable::SystemError;
    case CstaCategory::SubscribedResourceAvailability:
      return CstaEnumTable::SubscribeError;
    case CstaCategory::PerformanceManagement:
      return CstaEnumTable::PerformanceError;
    default:
      return -1;
  }
}

// Consumes an entry even when it lies outside 0 to 6; the default text then stands in, so later
// parameters stay aligned with their entries.
void insert_state(const CstaXmlParameter& p, CstaXmlValues& v, xml_tree& target, bool& more) {
  str text = p.default_text;
  if (v.state_cursor.valid()) {
    const int state = *v.state_cursor;
    ++v.state_cursor;
    if (state >= 0 && state <= 6) text = csta_enum_name(CstaEnumTable::LocalConnectionState, state);
  }
  target.AppendText(text);
  more = v.state_cursor.valid();
}

void insert_connection(CstaXmlValues& v, xml_tree& target, bool& more) {
  // With the cursor at its end nothing is added, though element_at has already created the target.
  if (v.connection_cursor.valid()) {
    const CstaConnectionId& id = *v.connection_cursor;
    ++v.connection_cursor;
    target.AddChild(xml_tree(str("callID"), id.call_id));
    target.AddChild(xml_tree(str("deviceID"), id.device_id));
  }
  more = v.connection_cursor.valid();
}

void insert_device(const CstaXmlParameter& p, CstaXmlValues& v, xml_tree& target, bool& more) {
  str text = p.default_text;
  if (v.device_cursor.valid()) {
    // An empty entry is used up like any other, but the default text is written for it. Only when
    // that is empty too do the identifier types fall back to notKnown.
    if (!v.device_cursor->empty()) text = *v.device_cursor;
    ++v.device_cursor;
  }
  if (p.type == Type::Text)
    target.AppendText(text);
  else if (text.empty())
    target.AddChild(xml_tree(str("notKnown"), str()));
  else
    target.AddChild(xml_tree(str(p.type == Type::DeviceId ? "deviceIdentifier" : "numberDialed"), text));
  more = v.device_cursor.valid();
}

void insert_error(const CstaXmlParameter& p, CstaXmlValues& v, xml_tree& target) {
  if (v.error_category >= CstaCategory::None || v.error_category < 0) {
    target.AddChild(xml_tree(p.default_text, false));
    return;
  }
  const str name = csta_enum_name(CstaEnumTable::ErrorCategory, v.error_category);
  const int table = error_table(v.error_category);
  // A category without a table, or a negative error value, still produces the category element,
  // only with empty content.
  const str value = table >= 0 && v.error_value >= 0 ? csta_enum_name(table, v.error_value) : str();
  // Marks the error as used, so a second ErrorValue parameter writes its default. Name and value
  // must have been read by now.
  v.error_category = CstaCategory::None;
  target.AddChild(xml_tree(name, value));
}

}  // namespace

void InsertIntoXml(const CstaXmlParameter& p, CstaXmlValues& v, xml_tree& item, bool& more) {
  xml_tree& target = element_at(item, p.path, true);
  // Stays false for cause, system status and error, which hold one value at most, so an open-ended
  // group containing one of them ends after its first pass.
  more = false;
  switch (p.type) {
    case Type::LocalConnectionState:
      return insert_state(p, v, target, more);
    case Type::ConnectionId:
      return insert_connection(v, target, more);
    case Type::Text:
    case Type::DeviceId:
    case Type::RedirectionDeviceId:
      return insert_device(p, v, target, more);
    case Type::Cause: {
      str text = p.default_text;
      if (v.cause >= 0 && v.cause < CstaCause::None) {
        text = csta_enum_name(CstaEnumTable::EventCause, v.cause);
        v.cause = CstaCause::None;
      }
      target.AddChild(xml_tree(str(v.use_reason ? "reason" : "cause"), text));
      return;
    }
    case Type::SystemStatus: {
      str text = p.default_text;
      if (v.system_status >= 0 && v.system_status < 9) {
        text = csta_enum_name(CstaEnumTable::SystemStatus, v.system_status);
        v.system_status = 9;
      }
      target.AddChild(xml_tree(str("systemStatus"), text));
      return;
    }
    case Type::ErrorValue:
      return insert_error(p, v, target);
  }
  if (log_get_level() >= 7)
    log_printf(7, LOG_MOD_CSTA, "parser encountered undefined response parameter type in InsertIntoXml()\n");
}

bool GroupHasValues(const CstaXmlGroup& group, const CstaXmlValues& v) {
  for (const CstaXmlParameter& p : group.parameters) {
    bool has = false;
    switch (p.type) {
      case Type::LocalConnectionState:
        has = v.state_cursor.valid();
        break;
      case Type::ConnectionId:
        has = v.connection_cursor.valid();
        break;
      case Type::Text:
      case Type::DeviceId:
      case Type::RedirectionDeviceId:
        has = v.device_cursor.valid();
        break;
      case Type::Cause:
        has = v.cause >= 0 && v.cause < CstaCause::None;
        break;
      case Type::SystemStatus:
        has = v.system_status >= 0 && v.system_status < 9;
        break;
      case Type::ErrorValue:
        has = v.error_category >= 0 && v.error_category < CstaCategory::None;
        break;
    }
    if (!has) return false;
  }
  return true;
}

str ApplyLayout(const CstaXmlLayout& layout, CstaXmlValues& values, xml_tree& root) {
  for (const CstaXmlGroup& group : layout) {
    xml_tree& outer = element_at(root, group.outer_path, true);
    // A fixed count skips the value test: such a group is written even when its sources are
    // already dry.
    bool go = group.repeat > 0 || GroupHasValues(group, values);
    for (int i = 1; go; ++i) {
      xml_tree& item = element_at(outer, group.item_path, false);
      for (const CstaXmlParameter& p : group.parameters) {
        bool more = false;
        InsertIntoXml(p, values, item, more);
        // One dry source ends an open-ended group. With two connections and three states left, a
        // group of both runs twice: the second pass uses the last connection, and the third state
        // stays for later groups.
        go = go && more;
      }
      if (group.repeat > 0)
        go = i != group.repeat;
      else if (group.parameters.empty())
        go = false;  // nothing would ever run dry
    }
  }
  return root.ToString(true);
}
