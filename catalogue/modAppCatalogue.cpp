#include "catalogue/modAppCatalogue.h"

#include "app/Errors.h"
#include "app/Seams.h"
#include "app/SharedState.h"
#include "catalogue/ADOConncls.h"
#include "catalogue/AdditionalDB.h"
#include "catalogue/ChoiceControls.h"
#include "catalogue/SEBlechcls.h"
#include "catalogue/SEPropColcls.h"

namespace modApp {
namespace {

using AdditionalDB::AddSqlCondition;
using AdditionalDB::SqlString;

const QString kAnd = QStringLiteral("AND");

/// Runs `sql` unsorted on the shared recordset; -1 without a connection.
int32_t RunQuery(const QString& sql) {
    if (!DbConnection) {
        return -1;
    }
    return DbConnection->GetRecordset(DbRecordset, sql, false);
}

void CloseRecordset() {
    if (DbRecordset && DbRecordset->State() == engine::adStateOpen) {
        DbRecordset->Close();
    }
}

/// The value of column `name` in the current row; throws DatabaseError when
/// there is no such column (or no recordset).
Variant Value(const QString& name) {
    if (!DbRecordset) {
        throw DatabaseError(QStringLiteral("Kein Recordset vorhanden"), AppTitle);
    }
    return DbRecordset->Fields(name).Value();
}

QString Numbered(const char* prefix, int number) {
    return QLatin1String(prefix) + QString::number(number);
}

/// A Yes/No column as the type test reads it: Null counts as not TRUE.
bool IsTrue(const Variant& value) {
    return !value.isNull() && value.toBool();
}

/// A new table for `count` entries; a count below 1 cannot be dimensioned.
template <class T> OneBasedList<T> NewTable(int count) {
    if (count < 1) {
        throw SubscriptError();
    }
    return OneBasedList<T>(count);
}

/// One run of LoadTypeDefinition. `mayRetry`: a stored record that the
/// catalogue lacks is reported and replaced by the type's default record by a
/// second run, which itself may not retry.
bool LoadTypeDefinitionRun(bool mayRetry) {
    if (!IsPartMode && !IsSheetMetalMode) {
        return false;
    }
    try {
        const QString key = SqlString(CurrentTypeKey);

        if (RunQuery(QStringLiteral("SELECT * FROM STELVARN_EINSTELLUNGEN WHERE SCHLÜSSEL = ") +
                     key) != 1) {
            LastMessage = QStringLiteral("Tabelle Stelvarn_Einstellungen überprüfen");
            return false;
        }
        if (IsPartMode) {
            DimensionCount = Value(QStringLiteral("DimCount")).toInteger();
            DimensionNames = NewTable<QString>(DimensionCount);
            for (int i = 1; i <= DimensionCount; ++i) {
                DimensionNames(i) = Value(Numbered("Dim", i)).toText();
            }
        }
        ChoiceCount = Value(QStringLiteral("AWCount")).toInteger();
        ChoiceTable = NewTable<ChoiceRow>(ChoiceCount);
        for (int i = 1; i <= ChoiceCount; ++i) {
            ChoiceTable(i).Caption = Value(Numbered("AW", i)).toText();
        }
        if (CurrentItemId < 1) {
            CurrentItemId = Value(QStringLiteral("Default")).toLong();
        }
        CloseRecordset();

        PropertyDefinitions = std::make_shared<SEPropColcls>();
        if (RunQuery(QStringLiteral(
                "SELECT * FROM SOLIDEDGE_EIGENSCHAFTEN WHERE STELVARN = TRUE")) != 1) {
            LastMessage = QStringLiteral("Tabelle SolidEdge_Eigenschaften überprüfen");
            return false;
        }
        while (!DbRecordset->Eof()) {
            if (!IsTrue(Value(QStringLiteral("Text"))) && !IsTrue(Value(QStringLiteral("Zahl"))) &&
                !IsTrue(Value(QStringLiteral("Boolean"))) &&
                !IsTrue(Value(QStringLiteral("Datum")))) {
                // The data type is the finding; a missing name leaves a gap.
                const Variant unnamed = Value(QStringLiteral("Bezeichnung"));
                LastMessage = QStringLiteral("Datentyp für ") +
                              (unnamed.isNull() ? QString() : unnamed.toText()) +
                              QStringLiteral(" in SolidEdge_Eigenschaften festlegen");
                return false;
            }
            const QString name = Value(QStringLiteral("Bezeichnung")).toText();
            PropertyDefinitions->Add(name, Value(QStringLiteral("SetName")).toText(),
                                     Value(QStringLiteral("PropKey")).toText(), true, false, false,
                                     0, nullptr, name);
            DbRecordset->MoveNext();
        }
        CloseRecordset();

        const QString itemQuery = QStringLiteral("SELECT * FROM STELVARN WHERE ((ID = ") +
                                  QString::number(CurrentItemId) +
                                  QStringLiteral(" ) AND ( SCHLÜSSEL = ") + key +
                                  QStringLiteral("))");
        if (RunQuery(itemQuery) == 1) {
            if (IsPartMode) {
                DimensionValues = NewTable<DimensionValuePair>(DimensionCount);
                for (int i = 1; i <= DimensionCount; ++i) {
                    DimensionValues(i).Current = Value(Numbered("Dim", i)).toDouble();
                }
            }
            for (int i = 1; i <= ChoiceCount; ++i) {
                const Variant text = Value(Numbered("T", i));
                ChoiceRow& row = ChoiceTable(i);
                if (text.isNull()) {
                    row.Column = Numbered("Z", i);
                    row.Value = Value(row.Column).toText();
                } else {
                    row.Column = Numbered("T", i);
                    row.Value = text.toText();
                }
            }
            const Variant status = Value(QStringLiteral("STATUS"));
            ItemReleased = !status.isNull() && status.toText() == QLatin1String("L");
        } else if (!StoredItemFound || !mayRetry) {
            LastMessage = QStringLiteral("Eintragung ID in Stelvarn_Einstellungen in ") + DbPath +
                          QStringLiteral(" überprüfen");
            return false;
        } else {
            // The document names a record the catalogue no longer has: say so
            // once and show the type's default record instead. The second run
            // leaves its state; this run goes on with the bend values. When
            // the default record is missing as well, no record is shown at
            // all: that is a failure, with the second run's message.
            Seams::ShowMessageBox(
                QStringLiteral("Der gesuchte Datensatz wurde nicht gefunden!\r\n"
                               "Die Anzeige wird auf den Standardwert eingestellt.\r\n"
                               "Dimensionen überprüfen und richtigstellen!!"),
                MsgIcon::Critical, AppTitle);
            CurrentItemId = 0;
            if (!LoadTypeDefinitionRun(false)) {
                CloseRecordset();
                return false;
            }
        }
        CloseRecordset();

        if (IsPartMode) {
            return true;
        }

        BendTable = std::make_shared<SEBlechcls>();
        if (RunQuery(QStringLiteral("SELECT * FROM BIEGEWERTE")) != 1) {
            LastMessage = QStringLiteral("Tabelle Biegewerte überprüfen");
            BendTable.reset();
            return false;
        }
        while (!DbRecordset->Eof()) {
            const int32_t id = Value(QStringLiteral("BlechID")).toLong();
            BendTable->Add(id, Value(QStringLiteral("Typ")).toText(),
                           Value(QStringLiteral("Blechstärke")).toDouble(),
                           Value(QStringLiteral("Biegeradius")).toDouble(),
                           Value(QStringLiteral("Neutralfaktor")).toDouble(),
                           Value(QStringLiteral("Default")).toBool(), QString::number(id));
            if (id == CurrentBendId) {
                BendTable->setExistID(id);
            }
            DbRecordset->MoveNext();
        }
        return true;
    } catch (const std::exception&) {
        if (LastMessage.isEmpty()) {
            LastMessage = QStringLiteral("Fehler beim Lesen der Datenbankinformationen");
        }
        return false;
    }
}

} // namespace

bool LookupSetting(const QString& name, int kind) {
    static const char* const columns[] = {"Wert_Bool", "Wert_Text", "Wert_Ganzzahl", "Wert_Zahl"};
    try {
        // The table name comes from the settings file: only a plain name may
        // become part of the query; anything else fails as a bad query would.
        if (kind < SettingBool || kind > SettingNumber ||
            !AdditionalDB::IsPlainName(SettingsTable)) {
            CloseRecordset();
            return false;
        }
        const QString column = QLatin1String(columns[kind]);
        QString sql = QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + SettingsTable;
        sql = AddSqlCondition(sql, QStringLiteral("MAKRO LIKE ") + SqlString(AppTitle), kAnd);
        sql = AddSqlCondition(sql, QStringLiteral("BEZEICHNUNG LIKE ") + SqlString(name), kAnd);
        if (RunQuery(sql) == 1) {
            const Variant value = Value(column);
            CloseRecordset();
            LookupValue = value;
            return true;
        }
        CloseRecordset();
    } catch (const std::exception&) {
        try {
            CloseRecordset();
        } catch (const std::exception&) {
        }
    }
    return false;
}

bool LoadTypeDefinition() {
    return LoadTypeDefinitionRun(true);
}

bool LoadChosenItem(const ChoiceControls& controls) {
    if (!controls.ListHasSelection()) {
        LastMessage = QStringLiteral("Listenfeld auswählen");
        return false;
    }
    try {
        QString sql =
            QStringLiteral("SELECT * FROM STELVARN WHERE SCHLÜSSEL = ") + SqlString(CurrentTypeKey);
        for (int i = 1; i <= ChoiceCount; ++i) {
            const QString value =
                i < ChoiceCount ? controls.SelectedChoiceText(i - 1) : controls.SelectedListText();
            sql = AddSqlCondition(sql, AdditionalDB::LevelCondition(ChoiceTable(i).Column, value),
                                  kAnd);
        }
        if (RunQuery(sql) == 1) {
            for (int f = 1; f <= DimensionCount; ++f) {
                DimensionValues(f).Chosen = Value(Numbered("DIM", f)).toDouble();
            }
            CurrentDensity = Value(QStringLiteral("Dichte")).toDouble();
            if (!PropertyDefinitions) {
                throw DatabaseError(QStringLiteral("Keine Eigenschaftsdefinitionen geladen"),
                                    AppTitle);
            }
            for (int32_t g = 1; g <= PropertyDefinitions->Count(); ++g) {
                const auto item = PropertyDefinitions->Item(Variant(g));
                const Variant value = Value(item->PropName);
                if (!value.isNull()) {
                    item->PropVal = value;
                    item->HasVal = true;
                }
            }
            ChosenItemId = Value(QStringLiteral("ID")).toLong();
            return true;
        }
    } catch (const std::exception&) {
        // Reported below like a missing record.
    }
    if (LastMessage.isEmpty()) {
        LastMessage = QStringLiteral("Datensatz nicht gefunden");
    }
    return false;
}

} // namespace modApp
