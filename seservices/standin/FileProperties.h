// The file-properties component "SolidEdge.FileProperties" of the stand-in:
// opens the property sets of a document file on disk (a JSON document file,
// the same form as one document of a session file), lets them be read,
// changed and committed, and saves them back into the file.
//
// The component is called through its method tables; member N of each class
// below is method N (see seid::FileProperties, FilePropertySet, FileProperty).
// Sets and properties are found by name or by position from 0. Everything
// else (which sets take new properties, the kind of a property's value)
// follows the document properties of Properties.h.
#pragma once

#include "seservices/standin/Properties.h"
#include "seservices/standin/StandinObject.h"

#include <QJsonObject>

namespace standin {

class FileProperty : public StandinObject {
public:
    explicit FileProperty(PropertyPtr property);
    const PropertyPtr& Target() const { return property_; }

private:
    PropertyPtr property_;
};

class FilePropertySet : public StandinObject {
public:
    explicit FilePropertySet(PropertySetPtr set);
    const PropertySetPtr& Target() const { return set_; }

private:
    std::shared_ptr<FileProperty> item(const Variant& key) const;
    PropertySetPtr set_;
};

class FilePropertySets : public StandinObject {
public:
    FilePropertySets();

    bool IsOpen() const { return sets_ != nullptr; }
    const QString& FileName() const { return fileName_; }
    const PropertySetsPtr& Sets() const { return sets_; }

    /// The component object created last (tests inspect it), or null.
    static std::shared_ptr<FilePropertySets> LastCreated();
    /// Registers the component under its programmatic identifier.
    static void RegisterClass();

private:
    void open(const QString& fileName);
    void save();
    const PropertySetsPtr& requireOpen() const;

    QString fileName_;
    QJsonObject file_;
    PropertySetsPtr sets_;
};

} // namespace standin
