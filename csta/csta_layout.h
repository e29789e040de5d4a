#pragma once
// The layout engine of the CSTA documents. A layout is a list of groups of
// parameters; the engine walks it and takes the values, in order, from the
// value sources of one document: every parameter that draws from a source
// consumes its next entry, so the order of the entries is the order of the
// parameters of that source across the whole layout. A missing value is
// never an error: each parameter writes its default form.

#include "core/list.h"
#include "core/str.h"
#include "csta/csta_request.h"

class xml_tree;

enum class CstaXmlParamType : int {
  LocalConnectionState = 0,  // the next state's name as text
  ConnectionId = 1,          // children "callID" and "deviceID" of the next connection
  Text = 2,                  // the next device string as text
  DeviceId = 3,              // child "deviceIdentifier" of the next device string, or "notKnown"
  RedirectionDeviceId = 4,   // child "numberDialed", or "notKnown"
  Cause = 5,                 // child "cause" (or "reason") with the EventCause name
  SystemStatus = 6,          // child "systemStatus"
  ErrorValue = 7,            // child named by the error category holding the error's name
};

struct CstaXmlParameter {
  list<str> path;  // from the item down to the target; empty: the item itself
  CstaXmlParamType type = CstaXmlParamType::Text;
  // Written when the source has nothing usable; for ErrorValue an element
  // parsed and appended when no error is set.
  str default_text;
};

struct CstaXmlGroup {
  // Above 0: written exactly that many times. 0 or less: written while
  // every parameter has a value; the pass in which a source runs dry is
  // still written whole.
  int repeat = 1;
  list<str> outer_path;  // below the root, reused; empty: the root
  list<str> item_path;   // below the outer element, new for every pass; empty: the outer element
  list<CstaXmlParameter> parameters;
};

using CstaXmlLayout = list<CstaXmlGroup>;

// The value sources of one document with their cursors. The cursors point
// into the record the document is built from, which must outlive the
// values; the states are the values' own copy.
class CstaXmlValues {
 public:
  CstaXmlValues(const list<int>& states, const list<CstaConnectionId>& connections, const list<str>& devices)
      : states_(states),
        state_cursor(states_.begin()),
        connection_cursor(connections.begin()),
        device_cursor(devices.begin()) {}
  CstaXmlValues(const CstaXmlValues&) = delete;
  CstaXmlValues& operator=(const CstaXmlValues&) = delete;

 private:
  list<int> states_;

 public:
  list<int>::const_iterator state_cursor;
  list<CstaConnectionId>::const_iterator connection_cursor;
  list<str>::const_iterator device_cursor;
  int cause = 114;  // an EventCause value; 114 or more: none
  bool use_reason = false;
  int system_status = 9;   // 9 or more: none
  int error_category = 8;  // 8 or more: no error
  int error_value = -1;
};

// Writes every group of the layout into the root; the root serialised with
// the XML declaration.
str ApplyLayout(const CstaXmlLayout& layout, CstaXmlValues& values, xml_tree& root);
// Writes one parameter into the item; `more` tells whether its source still
// has a value afterwards.
void InsertIntoXml(const CstaXmlParameter& parameter, CstaXmlValues& values, xml_tree& item, bool& more);
// True when every parameter of the group has a value in its source.
bool GroupHasValues(const CstaXmlGroup& group, const CstaXmlValues& values);
