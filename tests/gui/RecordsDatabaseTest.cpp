// Choosing the records in use: File › "Records database…", the status bar that names them, the
// environment variable that wins over the choice, "Test connection", and the password the
// program asks for when the server wants one.

#include "GuiSession.h"

#include "app/RecordsDatabaseDialog.h"
#include "app/Screens.h"
#include "app/SignInDialog.h"
#include "res/resource.h"
#include "store/Engine.h"

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <fstream>
#include <libpq-fe.h>
#include <map>

namespace {

using Keywords = std::map<std::string, std::string>;

const char* kSetting = "Records/Server";
const char* kCaption = "Records database";
const QString kMenuEntry = QString::fromUtf8("Records &database\u2026");
const int kServerFields[] = {IDC_RECORDS_HOST, IDC_RECORDS_PORT, IDC_RECORDS_DBNAME,
                             IDC_RECORDS_USER};
const char* const kKeywords[] = {"host", "port", "dbname", "user"};

const std::string kUnreachable =
    "The server could not be reached, or it holds no database of that name. Check the host, "
    "port and database, and that the server is running.";

// The folder of the throwaway server that ctest starts for the tests; empty without one.
QString testServerFolder() {
    std::string folder;
    std::getline(std::ifstream(MEDORA_TEST_SERVER_STATE), folder);
    return QString::fromStdString(folder);
}

// The keywords of a connection string as libpq itself reads them.
Keywords keywordsOf(const QString& connection) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connection.toUtf8().constData(), &error);
    PQfreemem(error);
    Keywords found;
    for (PQconninfoOption* option = options; option && option->keyword; ++option)
        if (option->val && *option->val)
            found[option->keyword] = option->val;
    PQconninfoFree(options);
    return found;
}

QString savedSetting() {
    return QSettings().value(kSetting).toString();
}

QString recordsShown(CMainFrame& frame) {
    for (auto* pane : frame.statusBar()->findChildren<QLabel*>())
        if (pane->text().startsWith("Records: "))
            return pane->text();
    return {};
}

QLineEdit* field(RecordsDatabaseDialog& dialog, int id) {
    return dialog.control<QLineEdit>(id);
}

QStringList fieldTexts(RecordsDatabaseDialog& dialog) {
    QStringList texts;
    for (int id : kServerFields)
        texts << field(dialog, id)->text();
    return texts;
}

void retype(FormBase& form, int id, const QString& text) {
    GuiSession::key(form, id, Qt::Key_A, Qt::ControlModifier);
    GuiSession::key(form, id, Qt::Key_Delete);
    GuiSession::type(form, id, text);
}

// Chooses "A clinic server" and fills in its host, port, database and user.
void chooseServer(RecordsDatabaseDialog& dialog, const QStringList& values) {
    GuiSession::click(dialog, IDC_RECORDS_SERVER);
    for (int i = 0; i < 4; ++i)
        retype(dialog, kServerFields[i], values[i]);
}

QAction* fileMenuEntry(CMainFrame& frame, const QString& text) {
    for (QAction* popup : frame.menuBar()->actions())
        if (popup->text() == "&File")
            for (QAction* item : popup->menu()->actions())
                if (item->text() == text)
                    return item;
    return nullptr;
}

// Runs act on the dialog opened from the File menu; whatever act leaves open is cancelled.
bool inRecordsDialog(CMainFrame& frame, std::function<void(RecordsDatabaseDialog&)> act) {
    QAction* entry = fileMenuEntry(frame, kMenuEntry);
    if (!entry)
        return false;
    return GuiSession::withModal<RecordsDatabaseDialog>([entry] { entry->trigger(); },
                                                        [act](RecordsDatabaseDialog& dialog) {
                                                            act(dialog);
                                                            if (dialog.isVisible())
                                                                dialog.EndDialog(IDCANCEL);
                                                        });
}

// Runs act on the sign-in window whenever, within a few seconds, it comes up; whatever act
// leaves open is cancelled.
void whenSignInAsked(std::function<void(SignInDialog&)> act) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act, tries] {
        auto* dialog = dynamic_cast<SignInDialog*>(QApplication::activeModalWidget());
        if (!dialog && ++*tries < 1000)
            return;
        poll->stop();
        poll->deleteLater();
        if (!dialog)
            return;
        act(*dialog);
        if (dialog->isVisible())
            dialog->EndDialog(IDCANCEL);
    });
    poll->start();
}

void signInWith(SignInDialog& dialog, const QString& name, const QString& password) {
    dialog.control<QLineEdit>(IDC_SIGN_IN_NAME)->selectAll();
    GuiSession::type(dialog, IDC_SIGN_IN_NAME, name);
    GuiSession::type(dialog, IDC_SIGN_IN_PASSWORD, password);
    GuiSession::click(dialog, IDOK);
}

QString userShown(CMainFrame& frame) {
    QStringList texts;
    for (QLabel* label : frame.statusBar()->findChildren<QLabel*>())
        if (label->text().contains("igned in"))
            texts << label->text();
    return texts.join('|');
}

// Whether any file in the folder holds the text.
bool folderHolds(const QString& folder, const QByteArray& text) {
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            return true;
    }
    return false;
}

BoxRecord recordsBox(const std::string& text, MsgIcon icon = MsgIcon::Exclamation) {
    return {text, kCaption, icon, MsgButtons::Ok};
}

} // namespace

class RecordsDatabaseTest : public QObject {
    Q_OBJECT

private slots:
    // A password file of the user's own must not answer for the test logins.
    void initTestCase() { qputenv("PGPASSFILE", "/nonexistent/pgpass"); }

    // The choice of a server is saved for the user, named in the status bar, shown again after
    // a restart, and given up for this computer's file; libpq reads back exactly what was typed.
    void theChoiceIsSavedShownAndGivenUp_data() {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a named server")
            << QStringList{"localhost", "1", "medora", "reception"} << "localhost/medora";
        QTest::newRow("values libpq must quote")
            << QStringList{"localhost", "1", "o'brien's clinic", "back\\slash \"quoted\""}
            << "localhost/o'brien's clinic";
        QTest::newRow("a socket folder")
            << QStringList{"/nonexistent/socket folder", "", "medora", "desk"}
            << "local server/medora";
        QTest::newRow("the database libpq names after the user")
            << QStringList{"localhost", "1", "", "reception"} << "localhost/reception";
    }

    void theChoiceIsSavedShownAndGivenUp() {
        QFETCH(QStringList, typed);
        QFETCH(QString, shown);
        GuiSession s;
        QCOMPARE(recordsShown(s.frame()), QString("Records: this computer"));
        QVERIFY(inRecordsDialog(s.frame(), [&](RecordsDatabaseDialog& d) {
            QVERIFY(d.control<QRadioButton>(IDC_RECORDS_FILE)->isChecked());
            for (int id : kServerFields)
                QVERIFY(!field(d, id)->isEnabled());
            QVERIFY(!d.controlWidget(IDC_RECORDS_TEST)->isEnabled());
            chooseServer(d, typed);
            GuiSession::click(d, IDOK);
        }));
        Keywords expected;
        for (int i = 0; i < 4; ++i)
            if (!typed[i].isEmpty())
                expected[kKeywords[i]] = typed[i].toStdString();
        QCOMPARE(keywordsOf(savedSetting()), expected);
        QCOMPARE(recordsShown(s.frame()), "Records: " + shown + ", not connected");

        s.restart();
        QCOMPARE(recordsShown(s.frame()), "Records: " + shown + ", not connected");
        QVERIFY(inRecordsDialog(s.frame(), [&](RecordsDatabaseDialog& d) {
            QVERIFY(d.control<QRadioButton>(IDC_RECORDS_SERVER)->isChecked());
            QCOMPARE(fieldTexts(d), typed);
            GuiSession::click(d, IDC_RECORDS_FILE);
            QVERIFY(!field(d, IDC_RECORDS_HOST)->isEnabled());
            GuiSession::click(d, IDOK);
        }));
        QVERIFY(!QSettings().contains(kSetting));
        QCOMPARE(recordsShown(s.frame()), QString("Records: this computer"));
        VERIFY_BOXES(s);
    }

    // A setting written by hand, as a URI with TLS settings and a password, keeps what no
    // field shows when a field is changed; the password alone is not kept.
    void whatNoFieldShowsIsKeptButAPassword() {
        GuiSession s;
        QSettings().setValue(kSetting, "postgresql://reception:secret@localhost:1/medora"
                                       "?sslmode=verify-full&connect_timeout=3");
        s.restart();
        QCOMPARE(recordsShown(s.frame()), QString("Records: localhost/medora, not connected"));
        QVERIFY(inRecordsDialog(s.frame(), [&](RecordsDatabaseDialog& d) {
            QCOMPARE(fieldTexts(d), QStringList({"localhost", "1", "medora", "reception"}));
            retype(d, IDC_RECORDS_USER, "drsmith");
            GuiSession::click(d, IDOK);
        }));
        QCOMPARE(keywordsOf(savedSetting()), Keywords({{"host", "localhost"},
                                                       {"port", "1"},
                                                       {"dbname", "medora"},
                                                       {"user", "drsmith"},
                                                       {"sslmode", "verify-full"},
                                                       {"connect_timeout", "3"}}));
        VERIFY_BOXES(s);
    }

    // MEDORA_DATABASE decides over the saved choice: the dialog shows its server, can test it,
    // and changes nothing.
    void theEnvironmentVariableWins() {
        GuiSession s;
        qputenv("MEDORA_DATABASE", "host=localhost port=1 dbname=envdb user=desk");
        const auto unset = qScopeGuard([] { qunsetenv("MEDORA_DATABASE"); });
        QSettings().setValue(kSetting, "host=elsewhere dbname=other");
        s.restart();
        QCOMPARE(recordsShown(s.frame()), QString("Records: localhost/envdb, not connected"));
        s.boxes().expectBox(recordsBox(kUnreachable));
        QVERIFY(inRecordsDialog(s.frame(), [&](RecordsDatabaseDialog& d) {
            QVERIFY(d.control<QLabel>(IDC_RECORDS_NOTE)->text().contains("MEDORA_DATABASE"));
            QVERIFY(d.control<QRadioButton>(IDC_RECORDS_SERVER)->isChecked());
            for (int id :
                 {IDC_RECORDS_FILE, IDC_RECORDS_SERVER, IDC_RECORDS_HOST, IDC_RECORDS_USER})
                QVERIFY(!d.controlWidget(id)->isEnabled());
            QCOMPARE(fieldTexts(d), QStringList({"localhost", "1", "envdb", "desk"}));
            GuiSession::click(d, IDC_RECORDS_TEST);
            GuiSession::click(d, IDOK);
        }));
        QCOMPARE(savedSetting(), QString("host=elsewhere dbname=other"));
        VERIFY_BOXES(s);
    }

    // Screens other than the main menu show the records in use: the choice cannot change under
    // them, and the dialog stays for the user to cancel.
    void theChoiceWaitsForTheMainMenu() {
        GuiSession s;
        GuiSession::click(*s.activeView(), IDC_MAIN_CLINIC_INFO);
        QCOMPARE(GuiSession::openCount(SCREEN_EDIT_CLINIC_INFO), 1);
        s.boxes().expectBox(recordsBox("Return to the main menu before choosing other records: "
                                       "the screens open now show the records in use."));
        QVERIFY(inRecordsDialog(s.frame(), [&](RecordsDatabaseDialog& d) {
            chooseServer(d, {"localhost", "1", "medora", "desk"});
            GuiSession::click(d, IDOK);
            QVERIFY(d.isVisible());
            GuiSession::click(d, IDCANCEL);
        }));
        QVERIFY(!QSettings().contains(kSetting));
        QCOMPARE(recordsShown(s.frame()), QString("Records: this computer"));
        VERIFY_BOXES(s);
    }

    // "Test connection" against the tests' server says in plain words what it found, with the
    // password typed in the dialog when there is one, which is then kept nowhere.
    void testConnectionSaysWhatItFound_data() {
        QTest::addColumn<QString>("host"); // empty: the tests' server
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("said");
        const QString connected = "Connected: the server holds Medora's records.";
        const QString passwordNeeded =
            "The server asks for a password, and none is known or the one given is wrong. "
            "Put it in ~/.pgpass, or type it when the program asks for it.";
        QTest::newRow("Medora's records") << "" << "desk" << "medora_tests" << "" << connected;
        QTest::newRow("no such database") << "" << "desk" << "no_such_records" << ""
                                          << QString::fromStdString(kUnreachable);
        QTest::newRow("a password not known")
            << "" << "keyholder" << "medora_tests" << "" << passwordNeeded;
        QTest::newRow("a wrong password typed")
            << "" << "keyholder" << "medora_tests" << "open says me" << passwordNeeded;
        QTest::newRow("the password typed") << "" << "keyholder" << "medora_tests"
                                            << "open sesame" << connected;
        QTest::newRow("a login the server does not know")
            << "" << "nobody" << "medora_tests" << ""
            << "The server does not know the user \u201cnobody\u201d. Check the user name, or ask "
               "whoever runs the server to make that login.";
        QTest::newRow("records this user may not read")
            << "" << "stranger" << "medora_tests" << ""
            << "The server answered, but this database does not hold Medora's records, or this "
               "user may not read them.";
        QTest::newRow("a server that is not there")
            << "/nonexistent" << "desk" << "medora_tests" << ""
            << QString::fromStdString(kUnreachable);
    }

    void testConnectionSaysWhatItFound() {
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(QString, database);
        QFETCH(QString, password);
        QFETCH(QString, said);
        const QString server = testServerFolder();
        if (server.isEmpty())
            QSKIP("no test server: ctest starts one");
        GuiSession s;
        const bool found = said.startsWith("Connected");
        s.boxes().expectBox(
            recordsBox(said.toStdString(), found ? MsgIcon::Information : MsgIcon::Exclamation));
        QVERIFY(inRecordsDialog(s.frame(), [&](RecordsDatabaseDialog& d) {
            chooseServer(d, {host.isEmpty() ? server : host, "", database, user});
            QCOMPARE(d.control<QLineEdit>(IDC_RECORDS_PASSWORD)->echoMode(), QLineEdit::Password);
            GuiSession::type(d, IDC_RECORDS_PASSWORD, password);
            GuiSession::click(d, IDC_RECORDS_TEST);
            GuiSession::click(d, IDCANCEL);
        }));
        QVERIFY(!QSettings().contains(kSetting));
        QVERIFY(!folderHolds(s.folder(), "sesame"));
        VERIFY_BOXES(s);
    }

    // Choosing the server asks who signs in, as the connection's login unless another is
    // typed; a wrong password or an unknown login is refused without saying which, and the
    // password is never written down.
    void theServerAsksWhoSignsInUntilItTakesTheLogin() {
        const QString server = testServerFolder();
        if (server.isEmpty())
            QSKIP("no test server: ctest starts one");
        GuiSession s;
        Engine::setServerPassword("");
        const BoxRecord notRight{"The user name or password is not right.", "Error",
                                 MsgIcon::Stop};
        s.boxes().expectBox(notRight);
        s.boxes().expectBox(notRight);
        bool asked = false;
        whenSignInAsked([&](SignInDialog& d) {
            asked = true;
            QCOMPARE(d.control<QLabel>(IDC_SIGN_IN_PROMPT)->text(),
                     QString("Sign in to the records on local server/medora_tests. Leave the "
                             "password empty when ~/.pgpass holds it."));
            QCOMPARE(d.control<QLineEdit>(IDC_SIGN_IN_NAME)->text(), QString("keyholder"));
            QCOMPARE(d.control<QLineEdit>(IDC_SIGN_IN_PASSWORD)->echoMode(),
                     QLineEdit::Password);
            GuiSession::type(d, IDC_SIGN_IN_PASSWORD, "open says me");
            GuiSession::click(d, IDOK);
            QVERIFY(d.isVisible());
            QVERIFY(d.control<QLineEdit>(IDC_SIGN_IN_PASSWORD)->text().isEmpty());
            signInWith(d, "nobody", "open sesame");
            QVERIFY(d.isVisible());
            signInWith(d, "keyholder", "open sesame");
            QVERIFY(!d.isVisible());
        });
        QVERIFY(inRecordsDialog(s.frame(), [&](RecordsDatabaseDialog& d) {
            chooseServer(d, {server, "", "medora_tests", "keyholder"});
            GuiSession::click(d, IDOK);
        }));
        QVERIFY(asked);
        QCOMPARE(recordsShown(s.frame()), QString("Records: local server/medora_tests"));
        QCOMPARE(userShown(s.frame()), QString("Signed in: keyholder (administrator)"));
        GuiSession::click(*s.activeView(), IDC_MAIN_CLINIC_INFO);
        QCOMPARE(GuiSession::openCount(SCREEN_EDIT_CLINIC_INFO), 1);
        GuiSession::click(*s.activeView(), IDC_CLINIC_CANCEL);
        QVERIFY(!folderHolds(s.folder(), "sesame"));
        VERIFY_BOXES(s);
    }

    // A server out of reach at start asks nobody to sign in: the status bar says it is not
    // connected, and File › Connect… signs in once it answers.
    void aServerOutOfReachIsConnectedToOnceItAnswers() {
        const QString server = testServerFolder();
        if (server.isEmpty())
            QSKIP("no test server: ctest starts one");
        GuiSession s;
        Engine::setServerPassword("");
        QSettings().setValue(kSetting, "host='/nonexistent' dbname=medora_tests user=keyholder");
        s.restart();
        QCOMPARE(recordsShown(s.frame()),
                 QString("Records: local server/medora_tests, not connected"));
        QCOMPARE(userShown(s.frame()), QString("Not signed in"));
        const QString connectEntry = QString::fromUtf8("&Connect\u2026");
        QAction* connect = fileMenuEntry(s.frame(), connectEntry);
        QVERIFY(connect && connect->isEnabled());
        s.boxes().expectBox({"The clinic server of the records could not be reached, so nobody "
                             "can sign in yet. Choose File \u203a Connect\u2026 again once it "
                             "answers.",
                             "Medora 1.0", MsgIcon::Exclamation});
        connect->trigger();
        GuiSession::settle();
        VERIFY_BOXES(s);

        Engine::setServerSetting("host='" + server.toStdString() +
                                 "' dbname=medora_tests user=keyholder");
        whenSignInAsked([](SignInDialog& d) {
            GuiSession::type(d, IDC_SIGN_IN_PASSWORD, "open sesame");
            GuiSession::click(d, IDOK);
        });
        fileMenuEntry(s.frame(), connectEntry)->trigger();
        GuiSession::settle();
        QCOMPARE(recordsShown(s.frame()), QString("Records: local server/medora_tests"));
        QCOMPARE(userShown(s.frame()), QString("Signed in: keyholder (administrator)"));
        QVERIFY(!fileMenuEntry(s.frame(), connectEntry)->isEnabled());
        GuiSession::click(*s.activeView(), IDC_MAIN_CLINIC_INFO);
        QCOMPARE(GuiSession::openCount(SCREEN_EDIT_CLINIC_INFO), 1);
        VERIFY_BOXES(s);
    }
};

QTEST_MAIN(RecordsDatabaseTest)
#include "RecordsDatabaseTest.moc"
