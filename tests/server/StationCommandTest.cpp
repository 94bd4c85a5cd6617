// kapro-db station: commissioning a station's peripherals without SQL.
#include "KaproDbRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// SetUp gives the demo's station this name, so the commands need not depend on the name init
// chose.
const QString kStation = QStringLiteral("DEMO");

class StationCommand : public ::testing::Test {
protected:
    // A skip or a failed ASSERT here keeps the test body from running, so the tests can count on a
    // demo database whose station is DEMO. The update has no where clause: it renames each row of
    // the table.
    void SetUp() override {
        if (!QFileInfo::exists(QStringLiteral(KAPRO_BIN_DIR "/kapro-db")))
            GTEST_SKIP() << "kapro-db not built";
        db = m_dir.filePath(QStringLiteral("plant.db"));
        ASSERT_EQ(kaproDb({QStringLiteral("init"), db, QStringLiteral("--demo")}).status, 0);
        ASSERT_EQ(sql(QStringLiteral("update kapro_pcp.parametro_balanca set estacao = 'DEMO'")).status, 0);
    }
    ToolRun sql(const QString& statement) { return kaproDb({QStringLiteral("sql"), db, statement}); }
    // The tool expects the command, the database and the station in this order, with options and
    // assignments after them.
    ToolRun station(const QString& command, QStringList args = {}) {
        return kaproDb(QStringList{QStringLiteral("station"), command, db, kStation} + args);
    }
    // Every row of both parameter tables, to tell that nothing was written.
    QString rows() {
        // The list of scales is read along with the two parameter tables, so a change there would
        // show up too. Headers and rows are compared as plain text.
        return sql(QStringLiteral("select * from kapro_pcp.parametro_balanca")).out +
               sql(QStringLiteral("select * from kapro_pcp.parametro_balanca_item")).out +
               sql(QStringLiteral("select * from kapro_pcp.balanca")).out;
    }
    // The value `show` prints for a key.
    QString shown(const QString& key) {
        // The key is escaped because its point would otherwise match any character. A line of
        // "scale.baud", blanks, "9600", blanks and one last word gives "9600". An empty value
        // gives an empty string, and so does a key that is not listed.
        const ToolRun r = station(QStringLiteral("show"));
        const QRegularExpression line(
            QStringLiteral("^%1 +(\\S*) +\\S+$").arg(QRegularExpression::escape(key)),
            QRegularExpression::MultilineOption);
        return line.match(r.out).captured(1);
    }
    QString db;
    QTemporaryDir m_dir;
};

TEST_F(StationCommand, ABadValueIsNamedAndNothingIsWritten) {
    // Taken before the first refused command and compared once after the last, so a write by any
    // of the cases shows.
    const QString before = rows();
    // One character over the limit of 50; the cases for 100 and 10 go one over in the same way.
    const QString longText(51, u'x');
    // Each message is a fragment that names the cause. Position 20 lies inside the 25-character
    // frame, so it is the end of the weight field that passes it. The last case puts a good
    // assignment before an unknown key: the good one must not be stored either.
    const struct {
        QStringList assignments;
        const char* message;
    } cases[] = {
        {{QStringLiteral("--on-station"), QStringLiteral("scale.port=/dev/kapro-no-such-port")},
         "não existe"},
        {{QStringLiteral("--on-station"), QStringLiteral("printer.port1=/dev/usb/kapro-lp9")}, "não existe"},
        {{QStringLiteral("scale.port=tty USB0")}, "porta serial"},
        {{QStringLiteral("printer.port1=tcp://127.0.0.1:99999")}, "1 a 65535"},
        {{QStringLiteral("printer.port1=tcp://")}, "tcp://SERVIDOR:PORTA"},
        {{QStringLiteral("printer.port1=tcp://host:9100/x")}, "tcp://SERVIDOR:PORTA"},
        {{QStringLiteral("printer.port2=/etc/passwd")}, "dispositivo (/dev/...)"},
        {{QStringLiteral("printer.port2=fila com espaço")}, "fila de impressão"},
        {{QStringLiteral("scale.description=") + longText}, "o máximo é 50"},
        {{QStringLiteral("plc.tag_read=") + QString(101, u'T')}, "o máximo é 100"},
        {{QStringLiteral("reader.stop=") + QString(11, u'x')}, "o máximo é 10"},
        {{QStringLiteral("scale.baud=9601")}, "scale.baud=9601"},
        {{QStringLiteral("reader.baud=115200")}, "reader.baud=115200"}, // outside the reader's map
        {{QStringLiteral("scale.stop_bits=3")}, "scale.stop_bits=3"},
        {{QStringLiteral("scale.parity=IMPAR")}, "scale.parity=IMPAR"},
        {{QStringLiteral("scale.weight_position=20")}, "passa do tamanho do quadro (25)"},
        {{QStringLiteral("scale.frame_length=5")}, "passa do tamanho do quadro (5)"},
        {{QStringLiteral("scale.connection=I"), QStringLiteral("scale.ip=")}, "scale.ip"},
        {{QStringLiteral("scale.model=NO SUCH MODEL")}, "desconhecido"},
        {{QStringLiteral("reader.stop=\\q")}, "escape"},
        {{QStringLiteral("scale.decimals=2"), QStringLiteral("porta=COM1")}, "chave desconhecida"},
    };
    // The cases share one database. Since a refused set changes nothing, each starts from the same
    // demo settings.
    for (const auto& c : cases) {
        const ToolRun r = station(QStringLiteral("set"), c.assignments);
        EXPECT_EQ(r.status, 1) << c.assignments.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String("nada foi gravado"))) << r.err.toStdString();
    }
    EXPECT_EQ(rows(), before);
}

// Ports are checked for their form wherever the tool runs, for existence only on the station itself;
// a path from the tool's folder is stored whole, so the station and `station test` open that device.
TEST_F(StationCommand, PortsAreCheckedForTheirFormAndExistOnlyWhereTheToolRunsOnTheStation) {
    // An ordinary empty file stands for the device: these cases need the path to exist, not to be
    // a serial port.
    const QString link = m_dir.filePath(QStringLiteral("tty-balanca"));
    // The unnamed QFile is destroyed at the end of the statement, which closes the file and leaves
    // it in the folder.
    QFile(link).open(QIODevice::WriteOnly);
    // The first path does not exist and is still accepted, as --on-station is not given.
    // "./tty-balanca" and the detour through ".." must both be stored as the same full path, while
    // the bare names "ttyUSB7" and "etiquetas-linha1" stay as typed.
    const struct {
        QStringList args;
        const char* key;
        QString stored;
    } cases[] = {
        {{QStringLiteral("scale.port=/dev/serial/by-id/usb-kapro-not-plugged-here")},
         "scale.port",
         QStringLiteral("/dev/serial/by-id/usb-kapro-not-plugged-here")},
        {{QStringLiteral("scale.port=ttyUSB7")}, "scale.port", QStringLiteral("ttyUSB7")},
        {{QStringLiteral("--on-station"), QStringLiteral("scale.port=./tty-balanca")}, "scale.port", link},
        {{QStringLiteral("reader.port=../") + QFileInfo(m_dir.path()).fileName() +
          QStringLiteral("/tty-balanca")},
         "reader.port",
         link},
        {{QStringLiteral("printer.port1=tcp://127.0.0.1:9100")},
         "printer.port1",
         QStringLiteral("tcp://127.0.0.1:9100")},
        {{QStringLiteral("printer.port1=etiquetas-linha1")},
         "printer.port1",
         QStringLiteral("etiquetas-linha1")},
        {{QStringLiteral("printer.port2=saida/etiquetas.prn")},
         "printer.port2",
         m_dir.filePath(QStringLiteral("saida/etiquetas.prn"))},
    };
    for (const auto& c : cases) {
        // The process is started directly because the working directory matters here: relative
        // paths are resolved against m_dir, where the file lies.
        QProcess tool;
        tool.setWorkingDirectory(m_dir.path());
        tool.start(QStringLiteral(KAPRO_BIN_DIR "/kapro-db"),
                   QStringList{QStringLiteral("station"), QStringLiteral("set"), db, kStation} + c.args);
        // False when the tool could not start or ran longer than 60 seconds; its exit code would
        // then mean nothing.
        ASSERT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitCode(), 0)
            << c.args.join(u' ').toStdString() << tool.readAllStandardError().toStdString();
        // Reads back the key just written. Settings of earlier cases stay in the database, but
        // each case overwrites the key it checks.
        EXPECT_EQ(shown(QString::fromLatin1(c.key)), c.stored) << c.args.join(u' ').toStdString();
    }
}

TEST_F(StationCommand, ShowPrintsTheItemsValueElseTheStationsAfterTheModulesFallbacks) {
    // The demo's item leaves the baud rate to the station row (9600).
    EXPECT_EQ(shown(QStringLiteral("scale.baud")), QStringLiteral("9600"));
    // The new rate goes to the item. The query below shows the station row still at 9600, which is
    // what makes it possible to fall back after clearing.
    ASSERT_EQ(station(QStringLiteral("set"), {QStringLiteral("scale.baud=19200")}).status, 0);
    EXPECT_EQ(shown(QStringLiteral("scale.baud")), QStringLiteral("19200"));
    EXPECT_EQ(sql(QStringLiteral("select bits_segundos from kapro_pcp.parametro_balanca")).out,
              QStringLiteral("BITS_SEGUNDOS\n9600\n"));
    ASSERT_EQ(station(QStringLiteral("set"), {QStringLiteral("scale.baud=")}).status,
              0); // cleared: back to the station's
    // An empty assignment removes the item's value instead of storing an empty one, so the
    // station's 9600 shows through again.
    EXPECT_EQ(shown(QStringLiteral("scale.baud")), QStringLiteral("9600"));
    // Control characters are written and shown escaped; the model falls back to the station's name.
    ASSERT_EQ(
        station(QStringLiteral("set"), {QStringLiteral("reader.stop=\\r\\n"), QStringLiteral("scale.model=")})
            .status,
        1); // an item without a model would not be listed by the station
    // The doubled backslash is C++ notation: the tool receives the four characters \x03 and has to
    // turn them into one control character.
    ASSERT_EQ(station(QStringLiteral("set"), {QStringLiteral("reader.stop=\\x03")}).status, 0);
    EXPECT_EQ(shown(QStringLiteral("reader.stop")), QStringLiteral("\\x03"));
    // Asks for the character code because show prints the escape again: 3 proves that the
    // character itself was stored, where a stored backslash would give 92.
    EXPECT_EQ(sql(QStringLiteral("select unicode(string_fim_leitor) c from kapro_pcp.parametro_balanca")).out,
              QStringLiteral("C\n3\n"));
}

TEST_F(StationCommand, ANewStationIsConfiguredBySetAlone) {
    // Enough to read a frame without the demo's settings. In the text "E 0012345", position 1
    // holds the stability mark E, and the 7 characters from position 3 are 0012345, which three
    // decimals turn into 12,345.
    const QStringList scale{
        QStringLiteral("scale.model=1"),           QStringLiteral("scale.connection=I"),
        QStringLiteral("scale.ip=127.0.0.1"),      QStringLiteral("scale.tcp_port=4001"),
        QStringLiteral("scale.start_char=2"),      QStringLiteral("scale.frame_length=25"),
        QStringLiteral("scale.weight_position=3"), QStringLiteral("scale.weight_length=7"),
        QStringLiteral("scale.decimals=3"),        QStringLiteral("scale.stability=1"),
        QStringLiteral("scale.stable_position=1"), QStringLiteral("scale.stable_char=E")};
    // Common start of the set commands for this station. The name is in lower case on purpose: the
    // messages and the list below show it as LINHA9.
    const QStringList set{QStringLiteral("station"), QStringLiteral("set"), db, QStringLiteral("linha9")};
    // A name that is not a station's is refused with the stations there are; nothing is created.
    ToolRun r = kaproDb(set + scale);
    // Without --new an unknown name is an error, so a mistyped station does not become a new one.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("estação LINHA9 não existe na empresa 1 (estações: DEMO)")))
        << r.err.toStdString();
    r = kaproDb({QStringLiteral("station"), QStringLiteral("show"), db, QStringLiteral("LINHA9")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("(estações: DEMO)"))) << r.err.toStdString();
    // Still only DEMO: the refused set, although its scale settings were complete, left no station
    // behind.
    EXPECT_EQ(kaproDb({QStringLiteral("station"), QStringLiteral("list"), db}).out,
              QStringLiteral("EMPRESA\tESTACAO\tBALANCAS\n1\tDEMO\t1\n"));

    // The same assignments that were refused above now succeed, so --new alone makes the
    // difference.
    r = kaproDb(set + QStringList{QStringLiteral("--new")} + scale);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("estação LINHA9 criada na empresa 1"))) << r.out.toStdString();
    // --new only creates: on a station that exists it is refused instead of being treated as a
    // change.
    r = kaproDb(set + QStringList{QStringLiteral("--new"), QStringLiteral("scale.decimals=2")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("já existe"))) << r.err.toStdString();
    // A new station whose scale would have no model names the station.
    r = kaproDb({QStringLiteral("station"), QStringLiteral("set"), db, QStringLiteral("LINHA8"),
                 QStringLiteral("--new"), QStringLiteral("scale.decimals=2")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("a balança da estação LINHA8 ficaria sem scale.model")))
        << r.err.toStdString();
    // LINHA9 is there with one scale and LINHA8 is missing, so the refusal for the missing model
    // came without leaving a station that has no usable scale.
    EXPECT_EQ(kaproDb({QStringLiteral("station"), QStringLiteral("list"), db}).out,
              QStringLiteral("EMPRESA\tESTACAO\tBALANCAS\n1\tDEMO\t1\n1\tLINHA9\t1\n"));
    // The one item is the default one, so the station's scale query lists it.
    EXPECT_EQ(sql(QStringLiteral(
                      "select padrao, id_balanca from kapro_pcp.parametro_balanca_item pbi, "
                      "kapro_pcp.parametro_balanca p where p.id_parametro_balanca = pbi.id_parametro_balanca "
                      "and p.estacao = 'LINHA9'"))
                  .out,
              QStringLiteral("PADRAO\tID_BALANCA\n1\t1\n"));
    // Its labels print at 203 dpi until the resolution is set; show prints the one it uses.
    const auto resolucao = [&] {
        // Queries again at each call, so the same lambda serves before and after the change.
        return sql(QStringLiteral("select resolucao_impressora_zebra from kapro_pcp.parametro_balanca "
                                  "where estacao = 'LINHA9'"))
            .out;
    };
    EXPECT_EQ(resolucao(), QStringLiteral("RESOLUCAO_IMPRESSORA_ZEBRA\n1\n"));
    // Only a status other than 0 is asked for here. The accepted 3 that follows shows that the
    // value was refused, not the key.
    EXPECT_NE(kaproDb({QStringLiteral("station"), QStringLiteral("set"), db, QStringLiteral("LINHA9"),
                       QStringLiteral("printer.resolution=4")})
                  .status,
              0);
    ASSERT_EQ(kaproDb({QStringLiteral("station"), QStringLiteral("set"), db, QStringLiteral("LINHA9"),
                       QStringLiteral("printer.resolution=3")})
                  .status,
              0);
    EXPECT_EQ(resolucao(), QStringLiteral("RESOLUCAO_IMPRESSORA_ZEBRA\n3\n"));
    const QString mostra =
        kaproDb({QStringLiteral("station"), QStringLiteral("show"), db, QStringLiteral("LINHA9")}).out;
    // The blank required after the 3 keeps a longer number such as 30 from matching.
    EXPECT_TRUE(mostra.contains(QRegularExpression(QStringLiteral("printer\\.resolution\\s+3\\s"))))
        << mostra.toStdString();
    // A second item is added on request, not as a default.
    ASSERT_EQ(kaproDb({QStringLiteral("station"), QStringLiteral("set"), db, QStringLiteral("LINHA9"),
                       QStringLiteral("--item"), QStringLiteral("new"), QStringLiteral("scale.model=1"),
                       QStringLiteral("scale.description=reserva")})
                  .status,
              0);
    // The first item of LINHA9 was given no description, so "is not null" leaves it out; the id
    // condition drops the rows of station 1. What remains is the added item, with PADRAO 0.
    EXPECT_EQ(sql(QStringLiteral("select descricao_balanca, padrao from kapro_pcp.parametro_balanca_item "
                                 "where descricao_balanca is not null and id_parametro_balanca > 1"))
                  .out,
              QStringLiteral("DESCRICAO_BALANCA\tPADRAO\nreserva\t0\n"));
}

// A station that exists without its weighing-record key (renamed or created by SQL) gets one from
// its first set; a key that exists is never replaced.
TEST_F(StationCommand, SetGivesAStationWithoutAKeyItsKeyOnce) {
    // The variable belongs to the whole test process, so its value is kept to be put back for the
    // tests that follow.
    const QByteArray anterior = qgetenv("KAPRO_ALIBI_KEY_FILE");
    const QString chave = m_dir.filePath(QStringLiteral("demo.alibi.key"));
    // Set before the first command, which must find the path in its environment. The file does not
    // exist yet, so the key read below can only come from that command.
    qputenv("KAPRO_ALIBI_KEY_FILE", chave.toUtf8());
    const ToolRun primeira = station(QStringLiteral("set"), {QStringLiteral("reader.port=/dev/ttyUSB7")});
    QFile arquivo(chave);
    // If no file was written this stays empty, and the check for a non-empty key further down
    // reports it.
    const QByteArray gravada = arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
    arquivo.close();
    // A different port makes the second set a real change, so the key is left alone even when
    // something is written.
    const ToolRun segunda = station(QStringLiteral("set"), {QStringLiteral("reader.port=/dev/ttyUSB8")});
    // Put back before the first check: a failing ASSERT returns at once and would leave the
    // temporary path set for later tests.
    qputenv("KAPRO_ALIBI_KEY_FILE", anterior);

    EXPECT_EQ(primeira.status, 0) << primeira.err.toStdString();
    EXPECT_TRUE(primeira.out.contains(QStringLiteral("Chave do registro de pesagem da estação DEMO gravada")))
        << primeira.out.toStdString();
    EXPECT_FALSE(gravada.isEmpty());
    EXPECT_EQ(segunda.status, 0);
    EXPECT_FALSE(segunda.out.contains(QStringLiteral("Chave do registro"))) << segunda.out.toStdString();
    // The file was closed after the first read, so opening it again reads from the start what is
    // on disk after the second set.
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_EQ(arquivo.readAll(), gravada);
}

TEST_F(StationCommand, ValuesReachTheDatabaseOnlyAsData) {
    // Pasted into the SQL text, the quote would end the literal, the delete would run and the
    // dashes would hide the rest. Bound as data it is just a description.
    const QString hostile = QStringLiteral("x'; delete from kapro_pcp.balanca; --");
    ASSERT_EQ(station(QStringLiteral("set"), {QStringLiteral("scale.description=") + hostile}).status, 0);
    // The text must come back character for character, quote included; dropping or doubling the
    // quote would fail here as well.
    EXPECT_EQ(sql(QStringLiteral("select descricao_balanca from kapro_pcp.parametro_balanca_item")).out,
              QStringLiteral("DESCRICAO_BALANCA\n") + hostile + u'\n');
    // The demo's one scale is still in the table, so the delete inside the value did not run.
    EXPECT_EQ(sql(QStringLiteral("select count(*) n from kapro_pcp.balanca")).out, QStringLiteral("N\n1\n"));
}

TEST_F(StationCommand, TestPrintsTheScalesWeightParsedWithTheStationsSettings) {
    if (!QFileInfo::exists(QStringLiteral(KAPRO_BIN_DIR "/kapro-sim")))
        GTEST_SKIP() << "kapro-sim not built";
    const QString link = m_dir.filePath(QStringLiteral("tty-balanca"));
    // The demo's network scale, and the same frames on a serial port (STX ... CR from the station row).
    const struct {
        // Port 0 lets the system pick a free one, which the simulator then reports. The order of
        // the cases matters: the first relies on the demo's network connection, and the second
        // switches the scale to serial in the same database.
        QStringList simulator;
        bool serial;
    } cases[] = {
        {{QStringLiteral("--tcp"), QStringLiteral("0")}, false},
        {{QStringLiteral("--pty"), QStringLiteral("--link"), link, QStringLiteral("--end"),
          QStringLiteral("13")},
         true},
    };
    for (const auto& c : cases) {
        QProcess scale;
        scale.start(
            QStringLiteral(KAPRO_BIN_DIR "/kapro-sim"),
            QStringList{QStringLiteral("scale"), QStringLiteral("--weight"), QStringLiteral("12.345")} +
                c.simulator);
        // The first output tells that the simulator is up and brings its address; running the test
        // command earlier could find nobody listening.
        ASSERT_TRUE(scale.waitForReadyRead(10000));
        // Takes what follows the last colon, without the line end: output ending in ":40123" gives
        // "40123". Only the network case uses it.
        const QString port = QString::fromUtf8(scale.readAll()).section(u':', -1).trimmed();
        // A serial packet is trimmed of its trailing blanks, so it has no fixed length.
        const QStringList where =
            c.serial ? QStringList{QStringLiteral("scale.connection=S"), QStringLiteral("scale.port=") + link,
                                   QStringLiteral("scale.frame_length=0")}
                     : QStringList{QStringLiteral("scale.tcp_port=") + port};
        // The reader's port is cleared so that the run concerns the scale alone and the line about
        // the missing reader port can be checked.
        ASSERT_EQ(station(QStringLiteral("set"), where + QStringList{QStringLiteral("reader.port=")}).status,
                  0);
        // The option keeps the run short, and the simulator has to be alive until it ends; it is
        // stopped only afterwards.
        const ToolRun r = station(QStringLiteral("test"), {QStringLiteral("--seconds"), QStringLiteral("1")});
        scale.kill();
        scale.waitForFinished();
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        // The weight was given as 12.345 and comes back with a decimal comma. It can only be right
        // if start character, positions and decimals fit the frame, and "estável" if the stability
        // mark does.
        EXPECT_TRUE(r.out.contains(QStringLiteral("peso 12,345 kg, estável"))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QLatin1String("leitor: nenhuma porta configurada")))
            << r.out.toStdString();
    }
}

// Whatever went wrong, `test` ends with status 1 and says what to look at; when bytes came but no
// weight could be read, it shows them as they came beside the frame the settings describe.
TEST_F(StationCommand, TestShowsTheBytesItGotAndTheFrameItExpectedAndFailsWithOneStatus) {
    if (!QFileInfo::exists(QStringLiteral(KAPRO_BIN_DIR "/kapro-sim")))
        GTEST_SKIP() << "kapro-sim not built";
    QProcess scale;
    // One simulator serves all the cases and its frames are good throughout; only the station's
    // settings are made wrong.
    scale.start(QStringLiteral(KAPRO_BIN_DIR "/kapro-sim"),
                {QStringLiteral("scale"), QStringLiteral("--weight"), QStringLiteral("12.345"),
                 QStringLiteral("--tcp"), QStringLiteral("0")});
    ASSERT_TRUE(scale.waitForReadyRead(10000));
    const QString port = QString::fromUtf8(scale.readAll()).section(u':', -1).trimmed();
    // The settings that work. They are written again before each case and undo what the cases
    // change: connection, TCP port, start character and stability mark.
    const QStringList demo{QStringLiteral("scale.connection=I"), QStringLiteral("scale.tcp_port=") + port,
                           QStringLiteral("scale.start_char=2"), QStringLiteral("scale.stable_char=E"),
                           QStringLiteral("reader.port=")};
    const struct {
        const char* what;
        QStringList settings;
        // The bytes 02 45 20 30 30 31 32 33 34 35 20 are the start character, E, a blank, 0012345
        // and a blank. With start character 3 no frame begins, so they are shown with the 02; with
        // the right one the frame is recognised and its text starts at 45.
        QStringList out; // expected in the output, in order
        const char* err;
    } cases[] = {
        {"wrong start character",
         {QStringLiteral("scale.start_char=3")},
         {QStringLiteral("0 quadros recebidos"), QStringLiteral("hex:   02 45 20 30 30 31 32 33 34 35 20"),
          QStringLiteral("texto: \\x02E 0012345"), QStringLiteral("quadro esperado: início \\x03 (código 3)"),
          QStringLiteral("verifique scale.start_char")},
         "balança: nenhum peso estável"},
        {"wrong stable character",
         {QStringLiteral("scale.stable_char=S")},
         {QStringLiteral("em movimento"), QStringLiteral("nenhum peso estável"),
          QStringLiteral("hex:   45 20 30"), QStringLiteral("\"S\" na posição 1 quando estável"),
          QStringLiteral("verifique scale.stable_position e scale.stable_char")},
         "balança: nenhum peso estável"},
        {"connection refused", {QStringLiteral("scale.tcp_port=1")}, {}, "balança: "},
        {"serial port missing",
         {QStringLiteral("scale.connection=S"), QStringLiteral("scale.port=/dev/kapro-no-such-port")},
         {},
         "balança: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this reset a case would inherit the fault of the one before: start character 3
        // would still be set when the stability mark is tested.
        ASSERT_EQ(station(QStringLiteral("set"), demo).status, 0);
        ASSERT_EQ(station(QStringLiteral("set"), c.settings).status, 0);
        const ToolRun r = station(QStringLiteral("test"), {QStringLiteral("--seconds"), QStringLiteral("1")});
        EXPECT_EQ(r.status, 1) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("kapro-db: ") + QString::fromUtf8(c.err)))
            << r.err.toStdString();
        // Each search starts where the last text was found, which checks the order. A text not
        // found gives -1; max then keeps the old place, so the remaining texts are still looked
        // for.
        qsizetype at = 0;
        for (const QString& text : c.out) {
            const qsizetype found = r.out.indexOf(text, at);
            EXPECT_GE(found, 0) << text.toStdString() << "\n" << r.out.toStdString();
            at = std::max(at, found);
        }
    }
    scale.kill();
    scale.waitForFinished();
}

// The scale examples of the README, run as written from a folder with the demo database.
TEST_F(StationCommand, TheReadmesScaleExamplesRunAsWritten) {
    if (!QFileInfo::exists(QStringLiteral(KAPRO_BIN_DIR "/kapro-sim")))
        GTEST_SKIP() << "kapro-sim not built";
    QFile readme(QStringLiteral(KAPRO_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    // The commands are taken from the README itself, so a change there is tested without touching
    // this code.
    const QString text = QString::fromUtf8(readme.readAll());
    // The indented commands between two texts, continued lines joined.
    const auto commands = [&](const QString& example, const QString& end) {
        QStringList r;
        const qsizetype from = text.indexOf(example);
        // Searched from the example onwards, so an earlier occurrence of the end text does not
        // count.
        const qsizetype to = text.indexOf(end, from);
        QString command;
        for (const QString& line : text.mid(from, to - from).split(u'\n')) {
            // Lines indented by fewer than four blanks are prose and are skipped, unless a command
            // is still open: a continuation line belongs to it whatever its indentation.
            if (!line.startsWith(QLatin1String("    ")) && command.isEmpty())
                continue;
            command += line.trimmed();
            // Only the backslash is cut off. The blank before it stays and separates the words:
            // "station set \" followed by "scale.model=1" becomes "station set scale.model=1".
            if (command.endsWith(u'\\')) {
                command.chop(1);
                continue;
            }
            // The commands run in another folder, where the relative build/bin/ would not be
            // found, so it becomes the full path. Clearing the command afterwards is what marks it
            // as finished for the test on indentation.
            r << command.replace(QLatin1String("build/bin/"), QStringLiteral(KAPRO_BIN_DIR "/"));
            command.clear();
        }
        return r;
    };
    const QStringList one = commands(QStringLiteral("Example 1,"), QStringLiteral("Example 2,"));
    const QStringList two = commands(QStringLiteral("Example 2,"), QStringLiteral("\n### "));
    // The sizes are checked before first() and at(1) are used. Example 1 must have two commands,
    // of which only the first is run here; example 2 needs at least the four steps named below.
    ASSERT_EQ(one.size(), 2);
    ASSERT_GE(two.size(), 4);
    const QString folder = m_dir.filePath(QStringLiteral("plant"));
    // The README's commands name the database as demo-data/demo.db, relative to the folder they
    // run in.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/demo-data")));
    // The commands go through bash because they are written for a shell: $(hostname) must be
    // expanded before the tool sees it.
    const auto shell = [&](const QString& command) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("ClientName")); // the station is this computer, as $(hostname) says
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(folder);
        p.start(QStringLiteral("bash"), {QStringLiteral("-c"), command});
        p.waitForFinished(60000);
        return ToolRun{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                       QString::fromUtf8(p.readAllStandardError())};
    };
    // Must come first: both examples change settings in this database.
    ASSERT_EQ(shell(QStringLiteral(KAPRO_BIN_DIR "/kapro-db init demo-data/demo.db --demo")).status, 0);
    const ToolRun set1 = shell(one.first());
    EXPECT_EQ(set1.status, 0) << one.first().toStdString() << set1.err.toStdString();
    // Example 2: the station's settings, the simulator, the simulator's link, a test of the scale.
    const ToolRun set2 = shell(two.first());
    EXPECT_EQ(set2.status, 0) << two.first().toStdString() << set2.err.toStdString();
    QProcess simulator;
    simulator.setWorkingDirectory(folder);
    // With exec the simulator takes the place of bash, so kill() below ends the simulator itself
    // and not just the shell around it.
    simulator.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("exec ") + two.at(1)});
    ASSERT_TRUE(simulator.waitForReadyRead(10000));
    // Starts at the third command, as the first two have run already. The simulator stays up
    // meanwhile, because the scale test reads from it.
    for (const QString& command : two.mid(2)) {
        const ToolRun r = shell(command);
        EXPECT_EQ(r.status, 0) << command.toStdString() << r.err.toStdString();
        // The other commands only have to succeed; the scale test must also have read a stable
        // weight.
        if (command.contains(QLatin1String("station test"))) {
            EXPECT_TRUE(r.out.contains(QStringLiteral("estável"))) << r.out.toStdString();
        }
    }
    simulator.kill();
    simulator.waitForFinished();
}

TEST_F(StationCommand, TheReadmeListsEveryKeyWithItsColumn) {
    QFile readme(QStringLiteral(KAPRO_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const ToolRun keys = kaproDb({QStringLiteral("station"), QStringLiteral("keys")});
    ASSERT_EQ(keys.status, 0);
    // The check goes from the tool to the README: a key without a table row fails, while a row for
    // a key that no longer exists is not noticed.
    for (const QString& line : keys.out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u' ');
        ASSERT_EQ(parts.size(), 2) << line.toStdString();
        // The blanks and backquotes must match exactly, so a README table padded to align its
        // columns would fail here.
        EXPECT_TRUE(text.contains(QStringLiteral("| `%1` | `%2` |").arg(parts[0], parts[1])))
            << line.toStdString();
    }
}

} // namespace
