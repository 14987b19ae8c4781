#pragma once
// A test process that a user other than root starts takes a user namespace and a mount namespace
// of its own before its first thread, so that it may mount small and read-only file systems of its
// own (small_volume.h, unwritable_folder.h) and give folders to, and start programs as, another
// user, as the tests do as root on CI. Its id stays the user's, so what it makes belongs to the
// user; it keeps only those privileges, in the namespace alone, and the programs it starts share
// them. Its mounts go with it. Another user's id is mapped into the namespace through newuidmap
// (package uidmap) from the user's range in /etc/subuid and /etc/subgid; without them there is no
// other user.

#include <sys/types.h>

#include <string>

namespace palvo::test {

// The test main calls it first; nothing for root.
void enter_user_namespace();

// How this process stands for the privileges above, to say why one of them failed: root, a user
// namespace of its own (and whether another user is in it), or why the system refused one.
std::string privileges_note();

// The other user: nobody.
constexpr uid_t kAnotherUser = 65534;
constexpr gid_t kAnotherGroup = 65534;

// Makes the file or folder `path` belong to the other user; "" once done, else why it cannot be
// here.
std::string give_to_another_user(const std::string& path);

// Turns a child, forked to start a program as the other user, into that user; false when it
// cannot.
bool become_another_user();

}  // namespace palvo::test
