#pragma once
// Gives the phone's web client, TFTP client, XCAP client and web-service
// dispatcher what they need of the phone: settings, resolver, retry
// schedules, the LPCP link and the GUI's prompt and phone book.

class phone;

void link_web_clients(phone& ph);
