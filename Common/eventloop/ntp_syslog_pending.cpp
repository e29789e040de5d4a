/*
 * Gives two server setters bodies that hold only a PENDING marker with their name.
 */
#include "Common/eventloop/ntp_client.h"
#include "Common/eventloop/syslog_client.h"
#include "core/pending.h"

void ntp_client::set_server(const str&) { PENDING("ntp_client::set_server"); }
void SyslogClient::setServer(const str&, int) { PENDING("SyslogClient::setServer"); }
