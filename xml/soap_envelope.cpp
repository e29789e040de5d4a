// The TR-069 SOAP envelope, kept as text.

#include "core/log.h"
#include "xml/soap.h"

const char kSoap11EnvelopeNs[] = "http://schemas.xmlsoap.org/soap/envelope/";
const char kSoap11EncodingNs[] = "http://schemas.xmlsoap.org/soap/encoding/";
const char kSoap12EnvelopeNs[] = "http://www.w3.org/2003/05/soap-envelope";
const char kXmlSchemaNs[] = "http://www.w3.org/2001/XMLSchema";
const char kXmlSchemaInstanceNs[] = "http://www.w3.org/2001/XMLSchema-instance";
const char kCwmpNs[] = "urn:dslforum-org:cwmp-1-0";

namespace {

bool logs(int level) { return log_get_level() >= level; }

}  // namespace

str soap_mask_secrets(const str& text) {
  str out;
  int at = 0;
  while (at < text.length()) {
    const int lt = text.find('<', at);
    if (lt < 0) break;
    const int gt = text.find('>', lt);
    if (gt < 0) break;
    str tag = text.substr(lt + 1, gt - lt - 1);
    out += text.substr(at, gt + 1 - at);
    at = gt + 1;
    if (tag.empty() || tag[0] == '/' || tag[tag.length() - 1] == '/') continue;
    const int colon = tag.find(':');
    str local = colon >= 0 ? tag.substr(colon + 1) : tag;
    local = local.field(0, ' ');
    if (!local.equals(str("Password"), false) && !local.equals(str("Username"), false)) continue;
    int close = text.find(str("</"), true, at);  // from at
    if (close < 0) break;
    close += at;
    if (close > at) out += "***";
    at = close;
  }
  out += text.substr(at);
  return out;
}

str soap_header::ToString() const {
  return str::format("<cwmp:%s soap-env:mustUnderstand=\"%S\">%s</cwmp:%s>", name,
                     must_understand ? "1" : "0", value, name);
}

str soap_envelope::ToString(int part) const {
  str out;
  if (part == 0 || part == 1) {
    out.append("<soap-env:Envelope ");
    out.append(str::format("\n\txmlns:soap-env=\"%S\"", kSoap11EnvelopeNs));
    out.append(str::format("\n\txmlns:soap-enc=\"%S\"", kSoap11EncodingNs));
    out.append(str::format("\n\txmlns:xsd=\"%S\" ", kXmlSchemaNs));
    out.append(str::format("\n\txmlns:xsi=\"%S\" ", kXmlSchemaInstanceNs));
    out.append(str::format("\n\txmlns:cwmp=\"%S\">\n", kCwmpNs));
    if (!headers.empty()) {
      out.append("<soap-env:Header>\n");
      for (auto it = headers.begin(); it.valid(); ++it) {
        out.append(it->ToString());
        out.append("\r\n");
      }
      out.append("</soap-env:Header>\n");
    }
    out.append("<soap-env:Body>\n");
  }
  if (part == 0) out.append(body);
  if (part == 0 || part == 2) out.append("</soap-env:Body>\n</soap-env:Envelope>\r\n");
  return out;
}

soap_envelope soap_envelope::Parse(const str& text) {
  if (logs(LOG_DEBUG2)) log_printf(LOG_DEBUG2, LOG_MOD_PHN, "Parsing Envelope:\n%s\n", soap_mask_secrets(text).c_str());
  soap_envelope envelope;

  // The prefix is the name in front of ":Envelope" in its start tag: from
  // the "<" before it, wherever the tag stands (after a declaration, white
  // space or comments).
  int at = text.find(str(":Envelope"), true);
  if (at > 0) {
    int lt = at - 1;
    while (lt >= 0 && text[lt] != '<') --lt;
    if (lt >= 0) {
      envelope.prefix = text.substr(lt + 1, at - lt - 1).trim(StrConst::kWhiteSpace);
      if (logs(LOG_DEBUG2))
        log_printf(LOG_DEBUG2, LOG_MOD_PHN, "Envelope namespace is :: %s\n", envelope.prefix.c_str());
    }
  }
  if (text.find(str("?>"), true) >= 0 && logs(LOG_DEBUG2))
    log_printf(LOG_DEBUG2, LOG_MOD_PHN, "New tree without xml header\n%s\n", soap_mask_secrets(text).c_str());
  xml_tree root(text, true);

  auto header = root.FindChild(envelope.prefix + ":Header");
  if (header.valid()) {
    if (logs(LOG_DEBUG2))
      log_printf(LOG_DEBUG2, LOG_MOD_PHN, "Parsed headers are :: %s", header->ToString(false).c_str());
    envelope.cwmp_id = str();
    header->GetChildInnerXml(str("cwmp:ID"), envelope.cwmp_id);
    if (logs(LOG_DEBUG0)) log_printf(LOG_DEBUG0, LOG_MOD_PHN, "Found cwmp id %s\n", envelope.cwmp_id.c_str());
    envelope.AddHeader(soap_header(str("ID"), envelope.cwmp_id, 1));
  }
  auto body = root.FindChild(envelope.prefix + ":Body");
  if (body.valid()) envelope.body = body->ToString(false);
  if (logs(LOG_DEBUG2)) log_printf(LOG_DEBUG2, LOG_MOD_PHN, "Parsed body is :: %s", soap_mask_secrets(envelope.body).c_str());
  return envelope;
}

str soap_envelope::GetTagContent(const str& expression) const {
  if (body.empty()) return str();
  xml_tree tree(body, false);
  str content = tree.Xpath(expression, true, false).GetText();
  if (logs(LOG_DEBUG2))
    log_printf(LOG_DEBUG2, LOG_MOD_PHN, "Tag content of tag %s is %s\n", expression.c_str(), content.c_str());
  return content;
}
