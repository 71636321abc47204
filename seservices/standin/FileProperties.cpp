/*
 * Gives clients the property sets of a document file through thin wrapper objects. Open reads the
 * file into memory, Item hands out wrappers around the shared sets and properties, and changes
 * made through them act on those. The file is written by the component's own Save, while the Save
 * of a single set calls Commit on that set. Count, Item and Save of the component need an open
 * file and fail with E_FAIL otherwise.
 */
#include "seservices/standin/FileProperties.h"

#include "app/SharedState.h"

#include "seservices/automation/DispIds.h"
#include "seservices/standin/SessionJson.h"

#include <QFileInfo>

namespace standin {

using automation::ToVariant;

namespace {

// The weak pointer does not keep the component alive, so LastCreated gives null once its users
// have let it go.
std::weak_ptr<FilePropertySets>& lastCreated() {
    static std::weak_ptr<FilePropertySets> last;
    return last;
}

[[maybe_unused]] const bool kStateReset = RegisterStateReset([] { lastCreated().reset(); });

/// Positions of the component count from 0; the sets' own from 1.
Variant fromZero(const Variant& key) {
    // Position 0 becomes 1 and 2 becomes 3; a key that is not a number, such as a name, passes
    // through unchanged.
    return key.isNumber() ? Variant(key.toLong() + 1) : key;
}

} // namespace

FileProperty::FileProperty(PropertyPtr property)
    : StandinObject(QStringLiteral("FileProperty")), property_(std::move(property)) {
    AddProperty(QStringLiteral("Name"), seid::FileProperty::Name,
                [this](Args&) { return Variant(property_->Name()); });
    AddProperty(
        QStringLiteral("Value"), seid::FileProperty::Value,
        [this](Args&) { return property_->Value(); },
        [this](Args&, const Variant& value) { property_->SetValue(value); });
    AddMethod(QStringLiteral("SetValue"), seid::FileProperty::SetValue, [this](Args& args) {
        property_->SetValue(Arg(args, 0));
        return Variant();
    });
    AddMethod(QStringLiteral("Delete"), seid::FileProperty::Delete, [this](Args&) {
        property_->Delete();
        return Variant();
    });
    AddProperty(QStringLiteral("ID"), seid::FileProperty::Id,
                [this](Args&) { return Variant(property_->Id()); });
}

FilePropertySet::FilePropertySet(PropertySetPtr set)
    : StandinObject(QStringLiteral("FilePropertySet")), set_(std::move(set)) {
    AddProperty(QStringLiteral("Count"), seid::FilePropertySet::Count,
                [this](Args&) { return Variant(static_cast<int32_t>(set_->items.size())); });
    AddProperty(QStringLiteral("Item"), seid::FilePropertySet::Item,
                [this](Args& args) { return ToVariant(item(Arg(args, 0))); });
    AddProperty(QStringLiteral("Name"), seid::FilePropertySet::Name,
                [this](Args&) { return Variant(set_->Name()); });
    AddMethod(QStringLiteral("Save"), seid::FilePropertySet::Save, [this](Args&) {
        set_->Commit();
        return Variant();
    });
    AddMethod(QStringLiteral("Add"), seid::FilePropertySet::Add, [this](Args& args) {
        return ToVariant(
            std::make_shared<FileProperty>(set_->AddNew(Arg(args, 0).toText(), Arg(args, 1))));
    });
}

// Builds a new wrapper on each request. Two wrappers for one property share the same PropertyPtr,
// so a value set through one is read through the other.
std::shared_ptr<FileProperty> FilePropertySet::item(const Variant& key) const {
    return std::make_shared<FileProperty>(set_->ItemFor(fromZero(key)));
}

FilePropertySets::FilePropertySets() : StandinObject(QStringLiteral("FilePropertySets")) {
    AddMethod(QStringLiteral("Open"), seid::FileProperties::Open, [this](Args& args) {
        open(Arg(args, 0).toText());
        return Variant();
    });
    AddProperty(QStringLiteral("Count"), seid::FileProperties::Count, [this](Args&) {
        return Variant(static_cast<int32_t>(requireOpen()->items.size()));
    });
    AddProperty(QStringLiteral("Item"), seid::FileProperties::Item, [this](Args& args) {
        const PropertySetPtr set = requireOpen()->ItemFor(fromZero(Arg(args, 0)));
        return ToVariant(std::make_shared<FilePropertySet>(set));
    });
    AddMethod(QStringLiteral("Close"), seid::FileProperties::Close, [this](Args&) {
        // Nothing is saved here, so a client that wants its changes in the file must call Save
        // first. Afterwards requireOpen fails until the next Open.
        sets_.reset();
        file_ = QJsonObject();
        fileName_.clear();
        return Variant();
    });
    AddMethod(QStringLiteral("Save"), seid::FileProperties::Save, [this](Args&) {
        save();
        return Variant();
    });
}

const PropertySetsPtr& FilePropertySets::requireOpen() const {
    if (!sets_) {
        Fail(automation::E_FAIL, QStringLiteral("Keine Datei geöffnet"));
    }
    return sets_;
}

void FilePropertySets::open(const QString& fileName) {
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) {
        Fail(automation::STG_E_FILENOTFOUND,
             QStringLiteral("Datei \"%1\" nicht gefunden").arg(fileName));
    }
    try {
        // Reads into locals first: when the file cannot be read or understood, the members keep
        // the file that was open before. The JSON is moved only after the sets were read from it.
        QJsonObject file = ReadJsonFile(fileName);
        PropertySetsPtr sets = PropertySets::FromJson(JsonNode(file, QString()));
        file_ = std::move(file);
        sets_ = std::move(sets);
        fileName_ = fileName;
    } catch (const SessionError& e) {
        Fail(automation::E_FAIL, e.Description());
    }
}

void FilePropertySets::save() {
    requireOpen();
    // Starts from the whole document as it was read, so only "properties" is replaced and the
    // other entries go back unchanged. file_ takes the new content only once the write has
    // succeeded.
    QJsonObject file = file_;
    file.insert(QStringLiteral("properties"), sets_->ToJson());
    try {
        WriteJsonFile(fileName_, file);
    } catch (const SessionError& e) {
        Fail(automation::E_ACCESSDENIED, e.Description());
    }
    file_ = std::move(file);
}

std::shared_ptr<FilePropertySets> FilePropertySets::LastCreated() {
    return lastCreated().lock();
}

void FilePropertySets::RegisterClass() {
    automation::RunningObjects::RegisterClass(
        QString::fromLatin1(seid::FileProperties::ProgId), [] {
            auto component = std::make_shared<FilePropertySets>();
            // Each creation replaces the remembered component; an earlier one stays with its own
            // users.
            lastCreated() = component;
            return component;
        });
}

} // namespace standin
