/*
 * Runs the tool inside the test process against a real CAD host and checks the outcome in the
 * session that the host saves. A test calls startHost, then startTool, drives the controls, and
 * reads the result back through saved, DocumentOf and ValuesOf. The forms member is shared:
 * startTool hands it to the start-up steps, and TearDown releases it before the host quits.
 */
#include "tests/main/EndToEndFixture.h"

#include "app/modApp.h"
#include "app/modMain.h"
#include "seservices/automation/BusLookup.h"

#include <QFile>
#include <QJsonDocument>

namespace endtoend {

QJsonObject DocumentOf(const QJsonObject& session, const QString& name) {
    for (const QJsonValue& d : session.value(QStringLiteral("documents")).toArray()) {
        if (d[QStringLiteral("name")].toString() == name) {
            return d.toObject();
        }
    }
    return {};
}

QMap<QString, QJsonValue> ValuesOf(const QJsonArray& items) {
    QMap<QString, QJsonValue> values;
    for (const QJsonValue& item : items) {
        // A repeated name keeps its last value, because insert replaces; an item without a name
        // lands under the empty key.
        values.insert(item[QStringLiteral("name")].toString(), item[QStringLiteral("value")]);
    }
    return values;
}

void EndToEndTest::SetUp() {
    QString why;
    if (!cadhosttest::SessionBusAvailable(&why)) {
        GTEST_SKIP() << why.toStdString();
    }
    cadbus::BusLookup::Install();
}

void EndToEndTest::TearDown() {
    // gtest also runs TearDown after a skip in SetUp, so this can be reached with no host started.
    forms.Release();
    host.Quit();
    cadbus::BusLookup::Remove();
}

void EndToEndTest::startHost(const QString& selected,
                             const std::function<void(QJsonObject&)>& edit) {
    QFile demo(kDemoSession);
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    QByteArray json = demo.readAll();
    // Without an edit the host gets the file's bytes untouched, not a reformatted copy.
    if (edit) {
        QJsonObject session = QJsonDocument::fromJson(json).object();
        edit(session);
        json = QJsonDocument(session).toJson();
    }
    ASSERT_TRUE(host.StartHost(json, {QStringLiteral("--select"), selected}))
        << host.Output().toStdString();
}

bool EndToEndTest::startTool() {
    // The program's own start-up steps and forms.
    modApp::SetStartupSteps(ProgramWiring::StartupSteps(forms));
    // The order matters: the window is looked at only if Main returned, and its pointer is tested
    // before use.
    return !ends([] { modMain::Main(); }) && forms.MainWindow() && forms.MainWindow()->isVisible();
}

QJsonObject EndToEndTest::saved() {
    const QString path = host.File(QStringLiteral("gesichert.json"));
    host.Control(QStringLiteral("Save"), {path});
    QFile file(path);
    // ASSERT_TRUE needs a void function, so a failed open is recorded and an empty object
    // returned.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

void EndToEndTest::doWritesRecord105() {
    EXPECT_EQ(cmbAW(0)->Text(), "DIN EN 10220");
    EXPECT_EQ(cmbAW(1)->Text(), "P235TR1");
    EXPECT_EQ(List1()->Text(), "48,3 x 2,9");
    choose(*cmbAW(1), QStringLiteral("1.4301"));
    choose(*List1(), QStringLiteral("33,7 x 2,0"));
    txtLänge()->setText(QStringLiteral("750"));
    EXPECT_TRUE(ends([this] { pressToolbarEnding(1); })) << status().toStdString();
    EXPECT_TRUE(seams.messages.empty());
    const QJsonObject rohr = DocumentOf(saved(), QStringLiteral("Rohr.par"));
    const auto variables = ValuesOf(rohr[QStringLiteral("variables")].toArray());
    // The session holds metres: 33,7 mm is 0.0337 and the typed 750 mm is 0.75.
    EXPECT_DOUBLE_EQ(variables.value(QStringLiteral("Durchmesser")).toDouble(), 0.0337);
    EXPECT_DOUBLE_EQ(variables.value(QStringLiteral("Wanddicke")).toDouble(), 0.002);
    EXPECT_DOUBLE_EQ(variables.value(QStringLiteral("Länge")).toDouble(), 0.75);
    EXPECT_DOUBLE_EQ(rohr[QStringLiteral("models")][0][QStringLiteral("density")].toDouble(),
                     7900.0);
}

} // namespace endtoend
