#pragma once

namespace fb {

class Attachment;
class Status;

// Throws as Status::check(). When the error says the server has ended the connection
// (an administrator removed it, the server shut the database down), the client side of
// a server connection is closed first: the server answers no further call on it, and
// the client would otherwise wait for ever for the answer to the next one (the
// rollback every data module makes when it ends), freezing the program.
void checkOn(Attachment &db, Status &st);

} // namespace fb
