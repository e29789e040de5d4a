// CSTA requests posted to the page "csta".

#include "phone/phone.h"
#include "webserver/web_forms.h"

str csta_soap_request(webserver&, const str& body) {
  str answer;
  if (the_phone != nullptr) the_phone->csta.handle_request(answer, body, nullptr, str());
  const bool fault = answer.contains(str("SOAP-ENV:Fault"), true);
  return str(fault ? "HTTP/1.1 500 Internal Server Error\r\n" : "HTTP/1.1 200 Ok\r\n") +
         "Server: qelt embedded\r\nCache-Control: no-cache\r\nContent-Type: text/xml\r\n" +
         str::format("Content-Length: %d\r\n\r\n", answer.length()) + answer;
}
