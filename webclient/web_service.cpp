#include "webclient/web_service.h"

#include "core/list.h"

namespace WebService {

str Id::ToString() const { return str::format("%d:%d:%d", identity, binding, operation); }

Id Id::Parse(const str& text) {
  int fields[3] = {0, 0, 0};
  int i = 0;
  for (const str& field : text.tokenize(":", str(), false, "\"")) {
    if (i == 3) break;
    fields[i++] = field.to_int(0);
  }
  if (fields[1] < 1 || fields[1] > 12) return Id();
  return Id(fields[0], fields[1], fields[2] >= 1 && fields[2] <= 7 ? fields[2] : 0);
}

bool Id::operator<(const Id& o) const {
  if (identity != o.identity) return identity < o.identity;
  if (binding != o.binding) return binding < o.binding;
  return operation < o.operation;
}

Operation::Operation(int identity, int binding, int operation, const str& url_, const str& action_)
    : id(identity, binding, operation), url(url_), action(action_) {}

str Operation::GetResult(int key) const {
  const str* value = results.find(key);
  return value != nullptr ? *value : str();
}

}  // namespace WebService
