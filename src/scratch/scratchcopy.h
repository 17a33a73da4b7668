#pragma once
#include <QString>
namespace kelm {
// A file the copy reads through its scratch database (a client statement's file)
// is read from a private copy of its own beside that database: "Temp-<pid>.kl"
// beside "Temp-<pid>.mdb", so that the user's file is only ever read and no two
// copies of the program ever share one. It goes with the copy's other scratch
// files (releaseScratchDatabase, and a later start's clean-up after a crash).

// The name of the copy beside the scratch database at scratchDb.
QString scratchCopyPathOf(const QString &scratchDb);

// Copies the file at from to scratchCopyPathOf(scratchDb), made anew for this
// copy only (mode 0600, never through a link, never over anything but a plain
// file of that name), and returns its name. Throws DbError saying why not.
QString copyIntoScratch(const QString &scratchDb, const QString &from);

// Removes the copy and the files SQLite keeps beside it, where they are plain files.
void removeScratchCopy(const QString &scratchDb);
}
