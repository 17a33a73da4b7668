#pragma once
// Another copy of the program in the middle of a save: it holds the writers' lock
// of the test's main database until released. On Kelm.mdb a second SQLite
// connection in BEGIN IMMEDIATE (the file's write lock); on the server a second
// session in a transaction holding the writers' advisory lock, as every write
// transaction of the program takes it.

#include <QString>

#include <memory>

class TestDb;
struct sqlite3;
namespace kelm {
class PgLink;
}

class OtherWriter {
public:
    explicit OtherWriter(TestDb &db);
    ~OtherWriter();
    OtherWriter(const OtherWriter &) = delete;
    OtherWriter &operator=(const OtherWriter &) = delete;
    // Lets go of the lock without writing (the other copy's save rolled back).
    void release();

private:
    sqlite3 *m_file = nullptr;
    std::unique_ptr<kelm::PgLink> m_server;
};
