// Session facilities: hand-over rows and IN-clause lists belong to the connection that wrote them,
// text values reach number and date columns converted, and SET ROLE checks the configured password.
#include "fixtures/DbFixture.h"

#include "db/DatabaseError.h"
#include "db/TQuery.h"
#include "server/Server.h"

#include <QTemporaryDir>

namespace kapro::test {
namespace {

using SessionTest = DbFixtureTest;

// Two sessions on one database file.
class TwoSessions : public ::testing::Test {
protected:
    // The file is created through a connection that is closed at once, so both sessions then open
    // an existing database. Each TDatabase gets a handle of its own; with a shared one, the
    // isolation the test checks could not show.
    TwoSessions() {
        const QString path = m_dir.filePath(QStringLiteral("plant.db"));
        closeConnection(createDatabase(path));
        m_a.adoptHandle(openConnection(path));
        m_b.adoptHandle(openConnection(path));
    }
    // The handle is copied out before releaseHandle because closeConnection still needs it
    // afterwards. The members are destroyed after this body, so the connections are closed while
    // the temporary folder still exists.
    ~TwoSessions() override {
        for (TDatabase* d : {&m_a, &m_b}) {
            const DbHandle h = d->handle();
            d->releaseHandle();
            closeConnection(h);
        }
    }
    // The query finds its session by the TDatabase name. One number serves both kinds of
    // statement: rows affected, or rows read for a text that starts with lower-case "select"; a
    // "SELECT" would take the execSql branch.
    static int run(const QString& database, const QString& sql) {
        TQuery q(database);
        q.setSql(sql);
        if (!sql.startsWith(QLatin1String("select"))) {
            q.execSql();
            return q.rowsAffected();
        }
        q.open();
        return q.recordCount();
    }

    // Declared before the two databases, so it is destroyed after them and the file outlives its
    // sessions.
    QTemporaryDir m_dir;
    TDatabase m_a{QStringLiteral("Sessao_A")};
    TDatabase m_b{QStringLiteral("Sessao_B")};
};

TEST_F(TwoSessions, HandOverRowsAreVisibleOnlyToTheirSession) {
    const QString a = QStringLiteral("Sessao_A");
    const QString b = QStringLiteral("Sessao_B");
    run(a, QStringLiteral(
               "insert into kapro.kapro_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '3', 1)"));
    run(a,
        QStringLiteral(
            "insert into kapro.kapro_session (name, c_value, n_value) values ('*BDE*USER NAME', 'ANA', 2)"));
    run(a, QStringLiteral("insert into kapro.clausula_in (chave, numero) values (9, 100)"));
    const QString select =
        QStringLiteral("select * from kapro.kapro_session where name like '*BDE*%' order by n_value");
    // B has to read while A still holds its two rows and its list entry. After the delete below, a
    // count of 0 would prove nothing.
    EXPECT_EQ(run(b, select), 0);
    EXPECT_EQ(run(b, QStringLiteral("select * from kapro.clausula_in")), 0);
    EXPECT_EQ(run(a, select), 2);
    // The delete reports 2, the same rows A's select counted: the statement works on the session's
    // own rows, also in the form without FROM.
    EXPECT_EQ(run(a, QStringLiteral("delete kapro.kapro_session where name like '*BDE*%'")), 2);
    EXPECT_EQ(run(a, select), 0);
}

TEST_F(SessionTest, TextValuesAreConvertedAsTheSessionFormatsThem) {
    // Only the column name is filled in by arg, since a bind cannot name a column. The value goes
    // through :DADOS as text, which leaves the conversion to the database layer.
    const QString insert =
        QStringLiteral("INSERT INTO KAPRO.CLAUSULA_IN ( CHAVE , %1 )VALUES ( :CHAVE , :DADOS )");
    const struct {
        const char* column;
        const char* text;
        const char* select;
        // Dates are compared as day numbers: 15/12/2026 is 46371, and 10:30 adds 10.5 / 24 =
        // 0.4375. In "1.234,25" the point groups thousands and the comma starts the decimals.
        double expected;
    } cases[] = {
        {"NUMERO", "3,5", "numero", 3.5},      {"NUMERO", "1.234,25", "numero", 1234.25},
        {"NUMERO", "7", "numero", 7},          {"DATA", "15/12/2026 10:30:00", "data", 46371.4375},
        {"DATA", "15/12/2026", "data", 46371},
    };
    int key = 0;
    // A fresh key for each case keeps the scalar select to one row. The five cases use keys 1 to
    // 5, clear of 40, 50 and 60 below.
    for (const auto& c : cases) {
        ++key;
        db.exec(insert.arg(QString::fromLatin1(c.column)), {{"CHAVE", key}, {"DADOS", c.text}});
        EXPECT_DOUBLE_EQ(db.scalar(QStringLiteral("select %1 from kapro.clausula_in where chave = :k")
                                       .arg(QString::fromLatin1(c.select)),
                                   {{"k", key}})
                             .toDouble(),
                         c.expected)
            << c.text;
    }
    // Blank text in a number column becomes null, not zero and not an error.
    db.exec(insert.arg(QStringLiteral("NUMERO")), {{"CHAVE", 40}, {"DADOS", "  "}});
    EXPECT_TRUE(db.scalar(QStringLiteral("select numero from kapro.clausula_in where chave = 40")).isNull());
    // The column decides the conversion, not the look of the text: the "3,5" stored above as 3.5
    // stays text here.
    db.exec(insert.arg(QStringLiteral("CARACTER")), {{"CHAVE", 50}, {"DADOS", "3,5"}});
    EXPECT_EQ(db.scalar(QStringLiteral("select caracter from kapro.clausula_in where chave = 50")).toString(),
              QStringLiteral("3,5"));
    EXPECT_THROW(db.exec(insert.arg(QStringLiteral("NUMERO")), {{"CHAVE", 60}, {"DADOS", "abc"}}),
                 DatabaseError);
    // The refused insert must leave no row behind, not even one with a null number.
    EXPECT_EQ(db.count(QStringLiteral("kapro.clausula_in"), QStringLiteral("chave = 60")), 0);

    // The error row of a reading binds its production date as text.
    db.producaoAutomatica({{"data_producao", "14/12/2026 00:00:00"}});
    EXPECT_DOUBLE_EQ(
        db.scalar(QStringLiteral("select data_producao from kapro_pcp.producao_automatica")).toDouble(),
        46370);
}

TEST_F(SessionTest, RoleNeedsTheConfiguredPassword) {
    const QString password = QStringLiteral("K7O1I3P3E3D8L8B1R9B3I0K2K6R9L");
    const auto setRole = [&](const QString& pw) {
        db.exec(QStringLiteral("SET ROLE KAPRO_USER IDENTIFIED BY ") + pw);
    };
    // Returns the message of the refusal, or an empty string when the role was granted. An empty
    // string does not contain the expected text, so a password accepted by mistake fails the
    // check.
    const auto failure = [&](const QString& pw) -> QString {
        try {
            setRole(pw);
        } catch (const DatabaseError& e) {
            return e.message();
        }
        return {};
    };
    const QString refused = QStringLiteral("ORA-01979: missing or invalid password for role 'KAPRO_USER'");
    EXPECT_TRUE(failure(password).contains(refused)) << "no password configured yet";

    db.rolePassword(password);
    EXPECT_NO_THROW(setRole(password));
    // The first attempt differs only in its last character, G for F; the second only in case. So
    // the whole password counts, and so does its case.
    EXPECT_TRUE(failure(QStringLiteral("K7Q2M9X4B8N1R6T3V5W0Y2Z4C6D8G")).contains(refused));
    EXPECT_TRUE(failure(password.toLower()).contains(refused));
    // Only a salted hash is stored.
    EXPECT_EQ(db.count(QStringLiteral("kapro.senha_role"),
                       QStringLiteral("hash like '%' || :p || '%' or salt = :p"), {{"p", password}}),
              0);
}

// The rule both the module and the administrator's tool apply to a role password: every password
// it accepts can be stated in SET ROLE.
TEST_F(SessionTest, TheRolePasswordRule) {
    // The pairs mark the limits: 30 characters pass and 31 do not; a letter must come first, while
    // digits, $, # and _ may follow. Lower case is accepted.
    const struct {
        const char* password;
        bool valid;
    } cases[] = {
        {"SENHA1", true},
        {"s$#_9", true},
        {"K7O1I3P3E3D8L8B1R9B3I0K2K6R9L", true},
        {"A23456789012345678901234567890", true},
        {"A234567890123456789012345678901", false},
        {"1SENHA", false},
        {"_SENHA", false},
        {"SENHA 1", false},
        {"SENHA!", false},
        {"SENHA;", false},
        {"SENHÁ", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // Decoding as UTF-8 makes "SENHÁ" five characters, so it is the accented letter that gets
        // it refused, not its length.
        const QString password = QString::fromUtf8(c.password);
        EXPECT_EQ(server::isValidRolePassword(password), c.valid) << c.password;
        // Only accepted passwords go on to SET ROLE, where the text is appended unquoted. That is
        // why the rule must exclude blanks and semicolons.
        if (!c.valid)
            continue;
        db.rolePassword(password);
        EXPECT_NO_THROW(db.exec(QStringLiteral("SET ROLE KAPRO_USER IDENTIFIED BY ") + password))
            << c.password;
    }
}

} // namespace
} // namespace kapro::test
