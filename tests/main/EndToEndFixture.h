// Fixture of the end-to-end tests of the main job: the CAD host
// (stelvarn-cad, headless) on the private session bus of the test run, and
// the tool in the test process beside it with the program's start-up steps
// and forms, its window drawn offscreen and driven through its controls.
// What the tool wrote is read back from the session the host saves. A test
// writes VOZevada.ini into the program folder (`seams`) before startTool.
#pragma once

#include "tests/seservices/cadhost/HostProcess.h"

#include "app/Errors.h"
#include "main/wiring/ProgramWiring.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/WindowControls.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>

#include <gtest/gtest.h>

#include <functional>

namespace endtoend {

/// The demo session: an assembly with a part of every stock type.
inline const QString kDemoSession = QStringLiteral("demo/sitzung-werkstatt.json");

/// The document `name` of a saved session; empty when there is none.
QJsonObject DocumentOf(const QJsonObject& session, const QString& name);
/// Name → value of a list of {name, value} objects (variables, properties).
QMap<QString, QJsonValue> ValuesOf(const QJsonArray& items);

class EndToEndTest : public ::testing::Test, public windowtest::WindowControls {
protected:
    /// Skips the test without a session bus; the tool finds the CAD
    /// application through the host's lookup on the bus.
    void SetUp() override;
    /// Releases the forms, then ends the host.
    void TearDown() override;

    /// Starts the host on the demo session with the occurrences `selected`
    /// of its assembly selected, after `edit` (if any) changed the session.
    void startHost(const QString& selected,
                   const std::function<void(QJsonObject&)>& edit = nullptr);
    /// Runs the tool's start-up up to its shown window; false when it ended
    /// the process instead.
    bool startTool();
    /// Runs `action`; true when it ended the process.
    template <class F> static bool ends(F&& action) {
        try {
            action();
        } catch (const ProcessEnded&) {
            return true;
        }
        return false;
    }
    /// The session as the host saves it.
    QJsonObject saved();
    /// On the tube Rohr.par showing its record 103: chooses record 105
    /// (stainless 33,7 x 2,0), 750 mm, runs "do", which ends the tool, and
    /// checks the tube's dimensions, length and density in the host's session.
    void doWritesRecord105();

    ui::frmMain& form() const override { return *forms.MainWindow(); }

    testsupport::SeamRecorder seams;
    testsupport::LocaleScope locale{QStringLiteral("de_DE")};
    cadhosttest::HostProcess host;
    ProgramWiring::Forms forms;
};

} // namespace endtoend
