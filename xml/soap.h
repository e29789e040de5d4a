#pragma once
// The two SOAP envelope forms.
//
// soap_envelope: the SOAP 1.1 envelope of the TR-069 client, kept as text.
// Its element names and namespace declarations are fixed ("soap-env");
// the client supplies the body and the header records.
//
// soap_xml: a SOAP 1.1 or 1.2 envelope held as an element tree, for CSTA.
// Whatever prefix the peer bound to the envelope namespace, the tree uses
// "SOAP-ENV".

#include "core/list.h"
#include "core/str.h"
#include "xml/xml_tree.h"

extern const char kSoap11EnvelopeNs[];  // http://schemas.xmlsoap.org/soap/envelope/
extern const char kSoap11EncodingNs[];  // http://schemas.xmlsoap.org/soap/encoding/
extern const char kSoap12EnvelopeNs[];  // http://www.w3.org/2003/05/soap-envelope
extern const char kXmlSchemaNs[];       // http://www.w3.org/2001/XMLSchema
extern const char kXmlSchemaInstanceNs[];
extern const char kCwmpNs[];            // urn:dslforum-org:cwmp-1-0

// One cwmp header record.
class soap_header {
 public:
  soap_header() = default;
  soap_header(const str& name_, const str& value_, int must_understand_)
      : name(name_), value(value_), must_understand(must_understand_) {}

  void SetName(const str& name_) { name = name_; }
  void SetValue(const str& value_) { value = value_; }
  void SetMustUnderstand(int must_understand_) { must_understand = must_understand_; }
  const str& GetName() const { return name; }
  const str& GetValue() const { return value; }
  int GetMustUnderstand() const { return must_understand; }

  // The header element: <cwmp:name soap-env:mustUnderstand="1">value
  // </cwmp:name>, the value as stored (not escaped); no line end.
  str ToString() const;

 private:
  str name;
  str value;
  int must_understand = 1;
};

class soap_envelope {
 public:
  // `empty` is kept with the envelope for the TR-069 client (1 for the
  // envelope of its empty request); the envelope does not read it.
  explicit soap_envelope(int empty_ = 0) : empty(empty_) {}
  soap_envelope(const str& body_, int empty_) : body(body_), empty(empty_) {}

  void AddHeader(const soap_header& header) { headers.push_back(header); }

  // 0 the whole envelope; 1 the opening part up to and including the Body
  // start tag; 2 the closing part. Part 1, the body and part 2 give the
  // bytes of part 0.
  str ToString(int part) const;

  // Reads a received envelope: its prefix, the cwmp:ID of its Header (as an
  // "ID" header record) and its whole Body element, serialised. Fields it
  // cannot find stay empty.
  static soap_envelope Parse(const str& text);

  const str& GetPrefix() const { return prefix; }
  const str& GetBody() const { return body; }
  void SetBody(const str& body_) { body = body_; }
  const str& GetCwmpId() const { return cwmp_id; }
  int GetEmpty() const { return empty; }
  const list<soap_header>& GetHeaders() const { return headers; }

  // The decoded text of the element an Xpath expression selects below the
  // Body element ("CommandKey", "cwmp:Reboot/CommandKey"); empty when
  // nothing matches.
  str GetTagContent(const str& expression) const;
  str GetCommandKey() const { return GetTagContent(str("CommandKey")); }

 private:
  str body;
  str cwmp_id;
  int empty = 0;
  str prefix = str("soap");
  list<soap_header> headers;
};

// The text with the contents of Username and Password elements (any
// prefix) replaced by "***", for the log.
str soap_mask_secrets(const str& text);

class soap_xml : public xml_tree {
 public:
  enum version_t : int { kSoap11 = 101, kSoap12 = 102 };
  // Fault codes of AddFault.
  enum fault_t : int { kMustUnderstand = 0, kVersionMismatch = 1, kClient = 2, kServer = 3 };

  // Takes a received document element. Valid when it is an Envelope whose
  // prefix is bound to the SOAP 1.1 or 1.2 envelope namespace; the tree's
  // prefix becomes "SOAP-ENV", and empty Header and Body elements are added
  // when missing.
  explicit soap_xml(const xml_tree& received);
  // A new empty envelope: SOAP 1.1 for 101, SOAP 1.2 for any other number.
  explicit soap_xml(int version_);

  int IsValid() const { return envelope_valid; }
  // 101, 102, or -1 for a received envelope of neither version.
  int GetVersion() const { return version; }
  xml_tree GetTree() const { return *this; }

  // The first child of the Header (Body) element; end when it has none.
  child_iterator HeaderBegin();
  child_iterator BodyBegin();
  // Appends to the Header (Body) element with xml_tree::AddChild.
  void AddHeader(const xml_tree& child);
  void AddBody(const xml_tree& child);
  // Appends a Fault to the Body: faultcode, faultstring and detail (1.1) or
  // Code/Value, Reason/Text and Detail (1.2), the detail tree inside the
  // last. A code outside 0 to 3 is logged and sent as a Server fault.
  void AddFault(int code, const str& reason, const xml_tree& detail);

 private:
  int envelope_valid = 0;
  int version = -1;
};
