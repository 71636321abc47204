// The demo catalogue and its export to SQLite give the same window: for a
// part of every stock type, every level's entries along every path through
// the cascade (with and without "Alle einblenden", and the bend list of the
// sheet), and what "do" writes into the part.
#include "app/SharedState.h"
#include "app/modApp.h"
#include "tests/support/SessionDocuments.h"
#include "tests/ui/WindowFixture.h"
#include "tools/katalog/KatalogTool.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace windowtest {
namespace {

QByteArray demoSession() {
    const QStringList documents = {
        LinkedPartDocument("Rohr.par", "ROHR", 102,
                           {QStringLiteral("Durchmesser"), QStringLiteral("Wanddicke")}),
        LinkedPartDocument("Flach.par", "FLACH", 205,
                           {QStringLiteral("Breite"), QStringLiteral("Dicke")}),
        LinkedPartDocument("Rund.par", "RUND", 306, {QStringLiteral("Durchmesser")}),
        LinkedPartDocument("Traeger.par", "TRÄGER", 502,
                           {QStringLiteral("Höhe"), QStringLiteral("Breite"),
                            QStringLiteral("Steg"), QStringLiteral("Flansch")}),
        LinkedPartDocument("Sonder.par", "SONDER", 602, {QStringLiteral("Breite")}),
        LinkedPartDocument("Winkel.par", "WINKEL", 701,
                           {QStringLiteral("Schenkel"), QStringLiteral("Dicke")}),
        testsupport::SheetMetalDocument("5")};
    return QStringLiteral(R"({"activeDocument": "%ACTIVE%", "documents": [%1]})")
        .arg(documents.join(QStringLiteral(",\n")))
        .toUtf8();
}

const char* const Parts[] = {"Rohr.par",   "Flach.par",  "Rund.par", "Traeger.par",
                             "Sonder.par", "Winkel.par", "Blech.psm"};

class ExportedCatalogueWindowTest : public WindowTest {
protected:
    /// A fresh start of the program on the part `name`, as a new process
    /// would make it.
    bool startOn(const char* name) {
        forms.Release();
        session.reset();
        seams.Restart();
        // The user's locale is the same in the new process.
        locale.reset();
        locale = std::make_unique<testsupport::LocaleScope>(QStringLiteral("de_DE"));
        const bool started = Start(name);
        if (!started) {
            QString messages;
            for (const auto& m : seams.messages) {
                messages += m.text + QLatin1Char('\n');
            }
            ADD_FAILURE() << "no window for " << name << ": "
                          << (forms.MainWindow() ? status().toStdString() : std::string()) << " "
                          << messages.toStdString();
        }
        return started;
    }

    /// The visible drop-down levels.
    int dropDowns() const {
        int n = 0;
        for (int i = 0; i < 4; ++i) {
            n += cmbAW(i)->isVisible() ? 1 : 0;
        }
        return n;
    }

    /// Every path through the drop-down levels from `level` on, choosing
    /// each entry in turn, with the entries of every level and of the list.
    void walk(int level, const QString& path, QStringList& transcript) {
        if (level == dropDowns()) {
            transcript << path + QStringLiteral(" -> ") + entries(*List1()).join(u'|');
            if (cmbBiegewerte()->isVisible()) {
                List1()->SetListIndex(0);
                transcript << path + QStringLiteral(" bends ") +
                                  entries(*cmbBiegewerte()).join(u'|');
            }
            return;
        }
        const QStringList offered = entries(*cmbAW(level));
        transcript << path + QStringLiteral(" [%1] ").arg(level) + offered.join(u'|');
        for (const QString& entry : offered) {
            choose(*cmbAW(level), entry);
            walk(level + 1, path + QLatin1Char('/') + entry, transcript);
        }
    }

    /// The window of every part, walked with and without "Alle einblenden".
    QStringList windowOf(const QString& catalogue) {
        catalogueFile = catalogue;
        sessionJsonOverride = demoSession();
        QStringList transcript;
        for (const char* name : Parts) {
            if (!startOn(name)) {
                continue;
            }
            transcript << QString::fromUtf8(name) + QStringLiteral(": ") + status();
            for (const bool all : {false, true}) {
                if (chkShowAll()->Value() != all) {
                    clickShowAll();
                }
                walk(0, QString::fromUtf8(name) + (all ? QStringLiteral(" alle") : QString()),
                     transcript);
            }
        }
        return transcript;
    }

    /// What "do" writes into each part, its stored record chosen.
    QStringList writtenBy(const QString& catalogue) {
        catalogueFile = catalogue;
        sessionJsonOverride = demoSession();
        QStringList parts;
        for (const char* name : Parts) {
            if (!startOn(name)) {
                continue;
            }
            EXPECT_TRUE(Ends([this] { pressToolbarEnding(1); }))
                << name << ": " << status().toStdString();
            for (const QJsonValue& document :
                 savedSession()[QStringLiteral("documents")].toArray()) {
                if (document[QStringLiteral("name")].toString() == QLatin1String(name)) {
                    parts << QString::fromUtf8(
                        QJsonDocument(document.toObject()).toJson(QJsonDocument::Compact));
                }
            }
        }
        return parts;
    }
};

TEST_F(ExportedCatalogueWindowTest, TheExportShowsAndWritesWhatTheJetFileDoes) {
    const QString jet = QDir::current().filePath(QStringLiteral("demo/katalog.mdb"));
    ASSERT_TRUE(QFileInfo::exists(jet));
    const QString exported = seams.file(QStringLiteral("demo.sqlite"));
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    ASSERT_EQ(katalog::RunKatalog({QStringLiteral("export"), jet, exported}, outStream, errStream),
              katalog::ExitOk)
        << err.toStdString();

    const QStringList fromJet = windowOf(jet);
    const QStringList fromExport = windowOf(exported);
    // The walk reached the records: the tube's list and a sheet's bends.
    EXPECT_TRUE(fromJet.join(u'\n').contains(QStringLiteral("48,3 x 2,9")))
        << fromJet.join(u'\n').toStdString();
    EXPECT_TRUE(fromJet.join(u'\n').contains(QStringLiteral(" bends ")));
    EXPECT_EQ(fromExport, fromJet);

    const QStringList writtenJet = writtenBy(jet);
    const QStringList writtenExport = writtenBy(exported);
    EXPECT_EQ(writtenJet.size(), std::size(Parts));
    EXPECT_EQ(writtenExport, writtenJet);
}

} // namespace
} // namespace windowtest
