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
// 1: a connection to lid's own phoneapp (no control host set) is used only
// once its other end was found to be held by that phoneapp. Tests whose
// phoneapp is a fake in their own process turn it off.
extern int lpcp_peer_check;
// lid's exit status when another program answers in its phoneapp's place
// (not 1, which has the phone software started again).
constexpr int kStrangerExitStatus = 2;

int start_phoneapp();
void stop_phoneapp();
str choose_control_host();
str prepare_connection();
bool connect_phoneapp();
void reconnect_phoneapp();
// True when lid may read and send on the LPCP socket: its connect is done
// and its other end was checked where that is due. The check runs once per
// connection; another program there is reported on standard error and
// ends lid with kStrangerExitStatus, its own phoneapp killed first.
bool lpcp_peer_checked();
// The waitpid() step; true when the child was found to have ended.
bool check_phoneapp_child();
// A descriptor that turns readable when the running phoneapp ends; -1 when
// none is running or the kernel gives none (then check on every pass).
int phoneapp_exit_fd();
str exit_record_text(int status);
void start_boot_delay();
void stop_boot_delay();
