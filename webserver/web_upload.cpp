// File uploads by multipart/form-data.

#include "core/pending.h"
#include "webserver/web_private.h"

str webserver::parse_multipart_upload(str&, const str&, const str&) {
  PENDING("webserver::parse_multipart_upload");
  return str();
}
