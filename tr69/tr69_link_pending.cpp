#include "core/pending.h"
#include "tr69/tr69.h"

void tr69::on_lpcp_command(int, const str&) { PENDING("tr69::on_lpcp_command"); }
void tr69::on_tcp_accept(int, const str&) { PENDING("tr69::on_tcp_accept"); }
void tr69::send_connection_request() { PENDING("tr69::send_connection_request"); }
