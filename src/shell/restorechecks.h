#pragma once
// What an archive of this program must hold, beyond its schema, for the program
// to go on working once it is restored: checked on the archive before anything
// is replaced, and on the copy that is written over Kelm.mdb.

namespace kelm {

class Connection;

// True when some administrator could sign in to the data of conn: a user of kind
// "A" whose name and password, as stored, are text one can type back into the
// sign-in (userNameFault and passwordFault find nothing, the bytes are UTF-8),
// and whom the sign-in, given that name and password, gives the kind "A" (it
// takes the last row of a name and password: a later row of another kind under
// the same name and password signs the administrator in as that kind).
bool hasAdministratorWhoCanSignIn(Connection &conn);

// True when every table that numbers its rows itself can still take a new row:
// no row counter (sqlite_sequence) and no row number at the largest number
// SQLite can give, where every save would fail.
bool leavesRoomForNewRows(Connection &conn);

} // namespace kelm
