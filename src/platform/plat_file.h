// File-system services beyond the C library's streams: making folders,
// opening only regular files or a log that may be a device or a FIFO, what a replacing write keeps of the file it
// replaces, and forcing written files and folders to the disk.
#pragma once

#include <cstdio>
#include <string>

// Makes the folder `path` and every missing folder above it. 0 when the
// folder exists afterwards; otherwise -1 with errno telling why.
int plat_make_directories(const char *path);

// Forces the data written through `stream` (already flushed) to the disk.
// 0 on success, -1 with errno set.
int plat_stream_sync(FILE *stream);

// Opens `path` to write a log to, following symbolic links: a regular file
// is created or emptied, as fopen "w" does; a character device or a FIFO
// is written as it is. The open never waits: a FIFO that no one reads fails
// at once (errno ENXIO). What cannot take the log is refused: a folder
// (EISDIR), anything else that is no regular file, character device or
// FIFO, such as a socket or a block device (EINVAL). The stream, or NULL
// with errno set.
FILE *plat_file_open_log(const char *path);
// Opens an existing file for reading ("rb") without waiting on a FIFO or a
// device. NULL with errno set when it cannot be opened; a file that is
// there but is not a regular file is refused with *not_regular set to 1
// (else it is set to 0).
FILE *plat_fopen_regular(const char *path, int *not_regular);

// The file a write to `path` should replace: `path` itself, or, when it is
// a symbolic link (or a chain of them), the file it finally names, which
// need not exist yet. 0, or -1 with errno set (ELOOP for a loop).
int plat_link_target(const char *path, std::string *target);

// What a replacing write keeps of the file it replaces.
struct PlatFileKeep {
    unsigned mode;      // permission bits
    unsigned uid, gid;
};

// The permission bits and owner of the file at `path`; 0 or -1.
int plat_file_attributes(const char *path, PlatFileKeep *keep);
// 1 when the permission bits of `keep` let this process's user write the
// file (owner, group or others, whichever class the user falls in). The
// superuser, who may write anything, is held to the file being writable
// by someone: a file no one may write is read-only to it too.
int plat_file_user_writable(const PlatFileKeep *keep);
// Gives the file open as `stream` the mode and, where the process may
// set it, the owner of `keep`. 0 or -1 with errno set (a refused owner
// change is not a failure).
int plat_stream_keep(FILE *stream, const PlatFileKeep *keep);

// Forces the folder holding `path` (its entries: a rename or a new file)
// to the disk. 0 or -1 with errno set; a folder that cannot be synced
// (some file systems) is no failure.
int plat_sync_folder_of(const char *path);

// Renames `from` to `to` only when `to` is free: never over another file,
// even one made at the same moment. 0, or -1 with errno set (EEXIST when
// `to` is taken). A symbolic link is moved itself, not its target.
int plat_rename_no_replace(const char *from, const char *to);

// Gives the file at `from` the further name `to` (in the same folder) only
// while `to` is free: a hard link, or, on a file system without them, the
// name claimed empty and the file renamed onto it (`from` then is gone).
// 0, or -1 with errno set (EEXIST when `to` is taken).
int plat_link_new(const char *from, const char *to);

// Locks that tell a file some run is writing. A lock is held by the open
// file, so the system lets it go when the file is closed or the process
// ends in any way (exit, crash, a kill).
//
// Takes the folder holding `path` for this process alone, waiting while
// another holds it, so that finding a file unlocked and making and locking
// its successor are one step to other runs doing the same. The folder's
// descriptor, or -1 when it cannot be taken (the steps then go on unguarded).
int plat_folder_take(const char *path);
// Gives the folder back (-1: nothing to give).
void plat_folder_give(int folder);
// 1 when the file at `path` is locked by another open of it, 0 when it is
// not (or cannot be opened to tell).
int plat_file_locked(const char *path);
// Locks the file open as `stream` for this open alone, not waiting. 0, or
// -1 with errno set (EWOULDBLOCK: another open holds it).
int plat_stream_lock(FILE *stream);

// Removes the files in the folder of `target` whose names are the name of
// `target` followed by ".tmp" and six characters, modified more than
// `age` seconds ago: temporaries a write that never finished left.
void plat_remove_stale_temps(const char *target, int age);
