#pragma once
// Starting and supervising phoneapp, and connecting to its LPCP port.

#include "core/str.h"

extern int phoneapp_pid;
extern str phoneapp_last_key;
extern int lpcp_port;
extern int phadebug;
// The program to start (option --phoneapp; "/mnt/phoneapp" by default).
extern str phoneapp_path;
extern int phoneapp_path_is_host;
extern int boot_delay_over;
extern int attempt_counter;

int start_phoneapp();
void stop_phoneapp();
str choose_control_host();
str prepare_connection();
bool connect_phoneapp();
void reconnect_phoneapp();
// The waitpid() step; true when the child was found to have ended.
bool check_phoneapp_child();
// A descriptor that turns readable when the running phoneapp ends; -1 when
// none is running or the kernel gives none (then check on every pass).
int phoneapp_exit_fd();
str exit_record_text(int status);
void start_boot_delay();
void stop_boot_delay();
