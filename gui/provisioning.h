#pragma once
// The software-update decisions of the provisioning screens.

void show_swupd_failed_message();
void show_swupd_available_message();
void show_swupd_boot_message();
