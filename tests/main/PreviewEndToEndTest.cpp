// The preview against the CAD host: for a part of every stock type of the
// demo catalogue and a sheet, the table the preview shows before "do" is
// what "do" then changes in the host's session, entry by entry, and an entry
// shown unchanged is unchanged in the session.
#include "tests/main/EndToEndFixture.h"

#include "app/SharedState.h"
#include "app/UserLocale.h"
#include "sefeature/PlannedWrites.h"
#include "sefeature/SEFEBcls.h"
#include "ui/PreviewTable.h"
#include "ui/frmMain.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>

using PlannedWrites::Entry;
using PlannedWrites::Kind;

namespace {

/// The item named `name` of a list of {name, ...} objects.
QJsonObject named(const QJsonValue& list, const QString& name) {
    for (const QJsonValue& item : list.toArray()) {
        if (item[QStringLiteral("name")].toString() == name) {
            return item.toObject();
        }
    }
    return {};
}

/// Where the session keeps the value of `entry`; Undefined where it has none
/// (a property not there).
QJsonValue sessionValue(const QJsonObject& document, const Entry& entry) {
    const QJsonValue model = document[QStringLiteral("models")][0];
    switch (entry.kind) {
    case Kind::Dimension:
    case Kind::Length:
    case Kind::BendValue:
        return named(document[QStringLiteral("variables")], entry.name)[QStringLiteral("value")];
    case Kind::Record:
        return named(named(model[QStringLiteral("features")][0][QStringLiteral("attributeSets")],
                           entry.set)[QStringLiteral("attributes")],
                     entry.name)[QStringLiteral("value")];
    case Kind::Density:
        return model[QStringLiteral("density")];
    case Kind::SheetTable:
        return named(named(document[QStringLiteral("propertyTables")],
                           entry.set)[QStringLiteral("properties")],
                     entry.name)[QStringLiteral("value")];
    case Kind::Property:
        return named(
            named(document[QStringLiteral("properties")], entry.set)[QStringLiteral("properties")],
            entry.name)[QStringLiteral("value")];
    }
    return QJsonValue::Undefined;
}

/// True when the session's `stored` is the value `value` of an entry.
bool same(const QJsonValue& stored, const Variant& value) {
    const bool none = value.isEmpty() || value.isNull();
    if (stored.isUndefined() || stored.isNull()) {
        return none;
    }
    if (none) {
        return false;
    }
    double number = 0;
    const bool storedNumber =
        stored.isDouble() ||
        (stored.isString() && UserLocale::ParseDouble(stored.toString(), number) &&
         value.isNumber());
    if (storedNumber) {
        if (stored.isDouble()) {
            number = stored.toDouble();
        }
        const double other = value.toDouble();
        return std::fabs(number - other) <=
               1e-9 * std::max({1.0, std::fabs(number), std::fabs(other)});
    }
    if (stored.isBool()) {
        return stored.toBool() == value.toBool();
    }
    return stored.toString() == value.toText();
}

struct DemoCase {
    const char* occurrence;
    const char* document;
    bool sheet;
};

void PrintTo(const DemoCase& c, std::ostream* os) {
    *os << c.document;
}

class PreviewEndToEnd : public endtoend::EndToEndTest,
                        public ::testing::WithParamInterface<DemoCase> {
protected:
    void SetUp() override {
        // The host is a real program: a runtime folder of its own, so it
        // meets no lock or socket of a copy run meanwhile.
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
        EndToEndTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        seams.writeFile(QStringLiteral("VOZevada.ini"), testsupport::DemoCatalogueSettings());
    }
    void TearDown() override {
        EndToEndTest::TearDown();
        qputenv("XDG_RUNTIME_DIR", savedRuntime_);
    }

    /// Chooses a record other than the one shown: another list entry, or
    /// another entry of the first level when the list has only one; for a
    /// part 750 mm, for a sheet another bend record.
    void chooseAnotherRecord(bool sheet) {
        const QString shown = List1()->Text();
        QString other;
        for (int i = 0; i < List1()->count() && other.isEmpty(); ++i) {
            if (List1()->item(i)->text() != shown) {
                other = List1()->item(i)->text();
            }
        }
        if (!other.isEmpty()) {
            choose(*List1(), other);
        } else {
            ASSERT_GT(cmbAW(0)->count(), 1) << "no other record to choose";
            choose(*cmbAW(0), cmbAW(0)->itemText(cmbAW(0)->currentIndex() == 0 ? 1 : 0));
        }
        if (sheet) {
            ASSERT_GT(cmbBiegewerte()->ListCount(), 0);
            cmbBiegewerte()->SetListIndex(cmbBiegewerte()->ListIndex() == 0 ? 1 : 0);
        } else {
            txtLänge()->setText(QStringLiteral("750"));
        }
    }

private:
    QTemporaryDir runtime_;
    QByteArray savedRuntime_;
};

TEST_P(PreviewEndToEnd, TheTableIsWhatDoChangesInTheHostsSession) {
    const DemoCase& c = GetParam();
    const QString name = QString::fromUtf8(c.document);
    startHost(QString::fromUtf8(c.occurrence));
    ASSERT_TRUE(startTool()) << modApp::LastMessage.toStdString();
    chooseAnotherRecord(c.sheet);

    // The table the window shows, in the "do" button's tooltip.
    const SEFEBcls::Preview preview = form().Controller()->PreviewDo();
    ASSERT_TRUE(preview.plan.has_value()) << preview.problem.toStdString();
    form().RefreshPreview();
    const QAction* doAction = tlbAction()->findChild<QAction*>(QStringLiteral("do"));
    ASSERT_NE(doAction, nullptr);
    EXPECT_TRUE(doAction->toolTip().endsWith(PreviewTable::Html(preview)));
    const PlannedWrites::Plan& plan = *preview.plan;
    EXPECT_EQ(plan.sheetMetal, c.sheet);
    EXPECT_EQ(plan.Of(Kind::Dimension).empty(), c.sheet);
    EXPECT_GT(plan.ChangedCount(), 0);

    const QJsonObject before = endtoend::DocumentOf(saved(), name);
    ASSERT_FALSE(before.isEmpty());
    EXPECT_TRUE(ends([this] { pressToolbarEnding(1); })) << status().toStdString();
    const QJsonObject after = endtoend::DocumentOf(saved(), name);

    for (const Entry& e : plan.entries) {
        const std::string what =
            (e.KindText() + QLatin1Char(' ') + e.set + QLatin1Char('/') + e.name +
             QStringLiteral(": ") + e.OldText() + QStringLiteral(" -> ") + e.NewText())
                .toStdString();
        ASSERT_TRUE(e.known()) << what;
        const QJsonValue was = sessionValue(before, e);
        const QJsonValue is = sessionValue(after, e);
        EXPECT_TRUE(same(was, *e.oldValue))
            << what << ", the session had "
            << QJsonDocument(QJsonArray{was}).toJson().toStdString();
        EXPECT_TRUE(same(is, e.newValue))
            << what << ", the session has " << QJsonDocument(QJsonArray{is}).toJson().toStdString();
        if (!e.changed()) {
            EXPECT_EQ(is, was) << what << " is shown unchanged";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DemoTypes, PreviewEndToEnd,
                         ::testing::Values(DemoCase{"Rohr.par:1", "Rohr.par", false},
                                           DemoCase{"Flachstahl.par:1", "Flachstahl.par", false},
                                           DemoCase{"Rundstahl.par:1", "Rundstahl.par", false},
                                           DemoCase{"Träger.par:1", "Träger.par", false},
                                           DemoCase{"Sonderprofil.par:1", "Sonderprofil.par",
                                                    false},
                                           DemoCase{"Winkel.par:1", "Winkel.par", false},
                                           DemoCase{"Blech.psm:1", "Blech.psm", true}),
                         [](const ::testing::TestParamInfo<DemoCase>& info) {
                             QString name = QString::fromUtf8(info.param.document);
                             name.replace(QStringLiteral("ä"), QStringLiteral("ae"));
                             name.remove(QRegularExpression(QStringLiteral("[^A-Za-z]")));
                             return name.toStdString();
                         });

} // namespace
