// A worker's tie to its coordinator: it ends when the coordinator ends.
#pragma once

#include <sys/types.h>

// A worker's first act. It is sent SIGTERM when the coordinator's thread that spawned it ends (the
// coordinator spawns its workers from its main thread, so that is when the coordinator ends). Zero when
// the coordinator has ended already: its parent is no longer `coordinator`, whoever adopted it, init or a
// subreaper such as systemd --user.
int TieToCoordinator(pid_t coordinator);
