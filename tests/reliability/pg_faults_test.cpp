// PostgreSQL under lost connections: the session ended by the server, the server restarted, the
// server down and up again. Reads carry on over a new connection; a write is never sent twice; an
// open transaction that went with the connection is never reported committed. After each fault
// the table holds exactly the rows that were committed.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dbclient/db_session.h"
#include "failure/failure.h"
#include "pg_server.h"

namespace {

using reliability::pgServer;
using reliability::PgServer;
using reliability::Superuser;

const char kApp[] = "kv_faults";
const char kCommitted[] = "1:ann 2:bob 3:cy";

enum class Fault { Terminate, Restart };

std::string nameOf(Fault fault) {
    return fault == Fault::Terminate ? "session ended" : "server restarted";
}

bool mentions(const std::string& message, const std::string& text) {
    return message.find(text) != std::string::npos;
}

class PgFaults : public ::testing::Test {
  public:
    void SetUp() override {
        su.exec("DROP TABLE IF EXISTS faults CASCADE");
        su.exec("DROP VIEW IF EXISTS dying");
        su.exec("DROP SEQUENCE IF EXISTS calls");
        su.exec("CREATE TABLE faults (id integer PRIMARY KEY, name text)");
        su.exec("INSERT INTO faults VALUES (1, 'ann'), (2, 'bob'), (3, 'cy')");
        su.exec("ALTER TABLE faults OWNER TO kolva");
        // A statement that ends its own session while it runs: the loss comes under a statement
        // already sent. The sequence counts how often it ran, outside every transaction.
        su.exec("CREATE SEQUENCE calls");
        su.exec("GRANT USAGE ON SEQUENCE calls TO kolva");
        su.exec(
            "CREATE OR REPLACE FUNCTION die() RETURNS integer LANGUAGE plpgsql AS $$ BEGIN "
            "PERFORM nextval('calls'); PERFORM pg_terminate_backend(pg_backend_pid()); "
            "PERFORM pg_sleep(30); RETURN 1; END $$");
        su.exec(
            "CREATE OR REPLACE FUNCTION die_trigger() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "PERFORM die(); RETURN NEW; END $$");
        su.exec(
            "CREATE TRIGGER die_now BEFORE UPDATE ON faults FOR EACH ROW WHEN (NEW.name = 'die') "
            "EXECUTE FUNCTION die_trigger()");
        su.exec(
            "CREATE CONSTRAINT TRIGGER die_at_commit AFTER UPDATE ON faults DEFERRABLE INITIALLY DEFERRED "
            "FOR EACH ROW WHEN (NEW.name = 'die at commit') EXECUTE FUNCTION die_trigger()");
        // A deferred check that refuses the COMMIT, as a deferred constraint does.
        su.exec(
            "CREATE OR REPLACE FUNCTION refuse_trigger() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "RAISE EXCEPTION 'refused by the deferred check'; END $$");
        su.exec(
            "CREATE CONSTRAINT TRIGGER refuse_at_commit AFTER UPDATE ON faults DEFERRABLE INITIALLY "
            "DEFERRED FOR EACH ROW WHEN (NEW.name = 'refused at commit') EXECUTE FUNCTION refuse_trigger()");
        su.exec("CREATE VIEW dying AS SELECT die() AS d");
        su.exec("GRANT SELECT ON dying TO kolva");
        db = session->Connect(pgServer().conninfo(kApp), "kolva/" + pgServer().password(), 0);
    }

    void fault(Fault kind) {
        if (kind == Fault::Terminate)
            su.terminate(kApp);
        else
            PgServer::script("restart", pgServer().dir);
    }

    std::string rows() {
        return su.scalar("SELECT string_agg(id || ':' || name, ' ' ORDER BY id) FROM faults");
    }
    std::string calls() {
        return su.scalar("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM calls");
    }
    std::string backend() {
        return dbclient::toText(db->OpenRecordSet("select pg_backend_pid()", 0)->row(0).at(0));
    }
    // The failure of `step`, or an empty message when it worked.
    static Failure failureOf(const std::function<void()>& step) {
        try {
            step();
        } catch (const Failure& failure) {
            return failure;
        }
        return Failure(0, "");
    }

    Superuser su;
    std::shared_ptr<dbclient::DbSession> session = dbclient::CreateObject("VexmarInProcServer.XVexSession");
    std::shared_ptr<dbclient::DbDatabase> db;
};

// With no transaction open, the operation after the fault works, on a new connection.
TEST_F(PgFaults, TheTreeTableDataAndRefreshGoOnOverANewConnection) {
    struct Step {
        const char* name;
        std::function<void(PgFaults&, std::shared_ptr<dbclient::RecordSet>&)> run;
    };
    const Step steps[] = {
        {"GetMetadata",
         [](PgFaults& t, auto&) {
             EXPECT_EQ(t.db->GetMetadata("faults")->TypeCode(), dbclient::type_code::kTable);
         }},
        {"OpenRecordSet",
         [](PgFaults& t, auto&) {
             const auto rs = t.db->OpenRecordSet("select * from \"public\".\"faults\"", 0);
             EXPECT_EQ(dbclient::toText(rs->row(2).at(1)), "cy");
         }},
        {"Refresh",
         [](PgFaults&, std::shared_ptr<dbclient::RecordSet>& rs) {
             rs->Refresh();
             EXPECT_EQ(dbclient::toText(rs->row(1).at(1)), "bob");
         }},
        {"Update",
         [](PgFaults&, std::shared_ptr<dbclient::RecordSet>& rs) {
             // Nothing of it had reached the old session, so it goes to the new one, once.
             rs->setCurrentRecord(0);
             rs->setField(1, dbclient::Value(std::string("ann2")));
             rs->Update();
         }},
    };
    for (const Fault kind : {Fault::Terminate, Fault::Restart})
        for (const Step& step : steps) {
            SCOPED_TRACE(nameOf(kind) + ", then " + step.name);
            su.exec("UPDATE faults SET name = 'ann' WHERE id = 1");
            auto rs = db->OpenRecordSet("select * from \"public\".\"faults\"", 0);
            const std::string before = backend();
            fault(kind);
            const Failure failure = failureOf([&] { step.run(*this, rs); });
            EXPECT_EQ(failure.message, "");
            EXPECT_NE(backend(), before);
            EXPECT_EQ(rows(), std::string(step.name) == "Update" ? "1:ann2 2:bob 3:cy" : kCommitted);
        }
    EXPECT_EQ(calls(), "0");
}

// The connection goes under a statement already sent: a read of ours is asked once more of a new
// connection; a query given from outside, or a write, never is, and the failure says what became
// of the change.
TEST_F(PgFaults, ALossUnderAStatementReplaysOnlyOurReadsAndSaysWhatBecameOfAWrite) {
    auto rs = db->OpenRecordSet("select * from \"public\".\"faults\"", 0);
    struct Case {
        const char* name;
        std::function<void()> step;
        const char* says;  // empty: no failure is right for this case
        const char* calls;
        const char* rows;
    };
    const Case cases[] = {
        // Our read of the view dies twice: on the old connection and, replayed once, on the new.
        {"our read of a view", [&] { db->OpenRecordSet("select * from \"public\".\"dying\"", 0); },
         "the connection to the server was lost", "2", kCommitted},
        {"a query from outside", [&] { db->OpenRecordSet("select die()", 0); },
         "the connection to the server was lost", "1", kCommitted},
        {"an update",
         [&] {
             rs->Refresh();
             rs->setCurrentRecord(1);
             rs->setField(1, dbclient::Value(std::string("die")));
             rs->Update();
         },
         "before the change was committed, so the server rolled it back; nothing was written", "1",
         kCommitted},
        {"an update that dies in its COMMIT",
         [&] {
             rs->Refresh();
             rs->setCurrentRecord(2);
             rs->setField(1, dbclient::Value(std::string("die at commit")));
             rs->Update();
         },
         "while the change was being committed, so whether it was stored is not known", "1", kCommitted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        su.exec("ALTER SEQUENCE calls RESTART");
        su.exec("SELECT setval('calls', 1, false)");
        const Failure failure = failureOf(c.step);
        EXPECT_EQ(failure.number, failures::kComponent);
        EXPECT_TRUE(mentions(failure.message, c.says)) << failure.message;
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(rows(), c.rows);
        // The next operation works.
        EXPECT_EQ(db->GetMetadata("faults")->TypeCode(), dbclient::type_code::kTable);
    }
}

// BeginTrans was called: the operation after the fault says the transaction was lost and rolled
// back; CommitTrans never reports success; the next operations work; nothing of it was kept.
TEST_F(PgFaults, ATransactionLostWithTheConnectionIsNeverReportedCommitted) {
    const char* const kLostTransaction = "the open transaction: the server rolled it back";
    for (const Fault kind : {Fault::Terminate, Fault::Restart}) {
        SCOPED_TRACE(nameOf(kind));
        auto rs = db->OpenRecordSet("select * from \"public\".\"faults\"", 0);
        db->BeginTrans();
        rs->setCurrentRecord(0);
        rs->Delete();
        rs->Refresh();
        ASSERT_EQ(dbclient::toText(rs->row(0).at(1)), "bob");
        fault(kind);

        const Failure refresh = failureOf([&] { rs->Refresh(); });
        EXPECT_EQ(refresh.number, failures::kComponent);
        EXPECT_TRUE(mentions(refresh.message, kLostTransaction)) << refresh.message;
        EXPECT_NE(db->ServerErrorCode(), 0);

        // Reads go on; a write alone would be committed outside the transaction the user thinks
        // open, so it waits until the user has ended that transaction.
        rs->Refresh();
        EXPECT_EQ(dbclient::toText(rs->row(0).at(1)), "ann");
        rs->setCurrentRecord(2);
        const Failure write = failureOf([&] { rs->Delete(); });
        EXPECT_TRUE(mentions(write.message, "end it with Rollback")) << write.message;

        const Failure commit = failureOf([&] { db->CommitTrans(); });
        EXPECT_EQ(commit.number, failures::kComponent);
        EXPECT_TRUE(mentions(commit.message, "nothing done in it was committed")) << commit.message;
        EXPECT_EQ(rows(), kCommitted);
        // Told once: the transaction is over.
        EXPECT_TRUE(mentions(failureOf([&] { db->CommitTrans(); }).message, "no transaction is open"));

        // The loss found by the commit itself, and a rollback after a loss, which is what happened.
        db->BeginTrans();
        rs->setCurrentRecord(0);
        rs->Delete();
        fault(kind);
        const Failure direct = failureOf([&] { db->CommitTrans(); });
        EXPECT_TRUE(mentions(direct.message, kLostTransaction)) << "[" << direct.message << "]";
        db->BeginTrans();
        rs->setCurrentRecord(1);
        rs->Delete();
        fault(kind);
        EXPECT_EQ(failureOf([&] { db->Rollback(); }).message, "");
        EXPECT_EQ(rows(), kCommitted);

        // A new transaction after the loss commits as usual.
        db->BeginTrans();
        rs->Refresh();
        rs->setCurrentRecord(0);
        rs->setField(1, dbclient::Value(std::string("ann-" + std::to_string(static_cast<int>(kind)))));
        rs->Update();
        db->CommitTrans();
        EXPECT_EQ(rows(), "1:ann-" + std::to_string(static_cast<int>(kind)) + " 2:bob 3:cy");
        su.exec("UPDATE faults SET name = 'ann' WHERE id = 1");
    }
}

// The server ends the transaction whose COMMIT it refuses: no transaction is left behind, so a
// later loss reconnects without a word and writes go on; no loss message repeats an old failure.
TEST_F(PgFaults, ARefusedCommitLeavesNoTransactionAndALossAfterItReconnectsQuietly) {
    const char* const kRefused = "refused by the deferred check";
    for (const Fault kind : {Fault::Terminate, Fault::Restart}) {
        SCOPED_TRACE(nameOf(kind));
        auto rs = db->OpenRecordSet("select * from \"public\".\"faults\"", 0);
        db->BeginTrans();
        rs->setCurrentRecord(0);
        rs->setField(1, dbclient::Value(std::string("refused at commit")));
        rs->Update();
        const Failure refused = failureOf([&] { db->CommitTrans(); });
        EXPECT_TRUE(mentions(refused.message, kRefused)) << refused.message;
        EXPECT_NE(db->ServerErrorCode(), 0);
        EXPECT_EQ(db->transactionState(), dbclient::TransactionState::None);
        EXPECT_EQ(rows(), kCommitted);

        fault(kind);
        EXPECT_EQ(failureOf([&] { rs->Refresh(); }).message, "");
        EXPECT_EQ(db->ServerErrorCode(), 0);
        rs->setCurrentRecord(2);
        rs->setField(1, dbclient::Value(std::string("cy2")));
        EXPECT_EQ(failureOf([&] { rs->Update(); }).message, "");
        EXPECT_EQ(rows(), "1:ann 2:bob 3:cy2");
        su.exec("UPDATE faults SET name = 'cy' WHERE id = 3");

        // The last statement before the loss failed and so ended the transaction at the server, as
        // its own message says; the loss after it has nothing to add, and repeats no old failure.
        db->BeginTrans();
        const Failure failed = failureOf([&] { db->OpenRecordSet("select 1/0", 0); });
        EXPECT_TRUE(mentions(failed.message, "the server rolled back the open transaction"))
            << failed.message;
        fault(kind);
        const Failure lost = failureOf([&] { rs->Refresh(); });
        EXPECT_EQ(lost.message, "");
        EXPECT_EQ(db->transactionState(), dbclient::TransactionState::Lost);
        EXPECT_EQ(failureOf([&] { db->Rollback(); }).message, "");
        EXPECT_EQ(db->transactionState(), dbclient::TransactionState::None);
    }
}

// The session ends while COMMIT runs: the server may have committed or not, and the message says
// so; the transaction is over either way.
TEST_F(PgFaults, ALossWhileCommittingLeavesTheOutcomeInDoubt) {
    auto rs = db->OpenRecordSet("select * from \"public\".\"faults\"", 0);
    db->BeginTrans();
    rs->setCurrentRecord(0);
    rs->setField(1, dbclient::Value(std::string("die at commit")));
    rs->Update();
    const Failure commit = failureOf([&] { db->CommitTrans(); });
    EXPECT_EQ(commit.number, failures::kComponent);
    EXPECT_TRUE(mentions(commit.message, "may or may not have been committed")) << commit.message;
    EXPECT_NE(db->ServerErrorCode(), 0);
    EXPECT_EQ(db->transactionState(), dbclient::TransactionState::InDoubt);
    EXPECT_EQ(rows(), kCommitted);  // the trigger's session ended before the commit was done

    EXPECT_TRUE(mentions(failureOf([&] { db->Rollback(); }).message, "no transaction is open"));
    db->BeginTrans();
    EXPECT_EQ(db->transactionState(), dbclient::TransactionState::Open);
    db->Rollback();
    EXPECT_EQ(db->ServerErrorCode(), 0);
}

// The server down: signing in fails with the connection failure (never a refused password), an
// open database says it cannot reconnect; with the server up again both work.
TEST_F(PgFaults, WithTheServerDownThenUpTheNextTryConnects) {
    const std::string user = "kolva/" + pgServer().password();
    PgServer::script("halt", pgServer().dir);
    const Failure signIn = failureOf([&] { session->Connect(pgServer().conninfo(kApp), user, 0); });
    const Failure read = failureOf([&] { db->GetMetadata("faults"); });
    PgServer::script("resume", pgServer().dir);

    EXPECT_EQ(signIn.number, failures::kComponent);
    EXPECT_TRUE(mentions(signIn.message, "Connection refused")) << signIn.message;
    EXPECT_NE(session->ServerErrorCode(), dbclient::kRefusedSignIn);
    EXPECT_NE(session->ServerErrorCode(), 0);
    EXPECT_EQ(read.number, failures::kComponent);
    EXPECT_TRUE(mentions(read.message, "could not be made again")) << read.message;
    EXPECT_FALSE(mentions(read.message, pgServer().password()));

    const auto again = session->Connect(pgServer().conninfo(kApp), user, 0);
    EXPECT_EQ(session->ServerErrorCode(), 0);
    EXPECT_EQ(again->GetMetadata("faults")->TypeCode(), dbclient::type_code::kTable);
    EXPECT_EQ(db->GetMetadata("faults")->TypeCode(), dbclient::type_code::kTable);
    EXPECT_EQ(rows(), kCommitted);
}

}  // namespace
