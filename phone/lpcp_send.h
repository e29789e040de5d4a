#pragma once
// Sending LPCP requests built with the one message writer. A body whose
// length header the caller wrote itself (where Content-Length does not come
// last) follows the empty line.

#include "core/lpcp.h"
#include "core/str.h"

class phone;

// False when there is no phone or the writer refused a value (nothing is
// sent then).
bool send_message(phone* ph, lpcp_writer& w, const str& body = str());
// The next CSeq text of the phone; "0" without one (the request is then
// dropped anyway).
str phone_cseq();

// Counts a phone's busy depth for the duration of a scope.
struct busy_scope {
  explicit busy_scope(int& depth) : depth_(depth) { ++depth_; }
  ~busy_scope() { --depth_; }
  busy_scope(const busy_scope&) = delete;
  busy_scope& operator=(const busy_scope&) = delete;
  int& depth_;
};
