// SEPropColcls: the ordered collection of property definitions
// (PropertyDefinitions), rebuilt on every load of a stock type. Positions
// count from 1; keys compare without regard to letter case.
#pragma once

#include "catalogue/KeyedCollection.h"
#include "catalogue/SEPropItemcls.h"

#include <memory>
#include <vector>

class SEPropColcls {
public:
    /// Creates an item with the given values (HasVal false, PropVal empty),
    /// appends it, files it under `sKey` unless that is empty, and returns it.
    /// Throws CollectionError for a key already in use; nothing is stored then.
    std::shared_ptr<SEPropItemcls> Add(const QString& PropName, const QString& SetName,
                                       const QString& PropKey, bool IsFeb, bool IsAkt, bool IsRead,
                                       int32_t SEPropType, ObjectRef Präfix, const QString& sKey);

    /// The stored item (shared, not a copy): a number selects by position
    /// 1..Count, a text by key. Throws CollectionError otherwise.
    std::shared_ptr<SEPropItemcls> Item(const Variant& vntIndexKey) const;
    int32_t Count() const;
    /// Removes by position or key; later items move up. Throws CollectionError.
    void Remove(const Variant& vntIndexKey);
    /// The items in list order.
    std::vector<std::shared_ptr<SEPropItemcls>> NewEnum() const;

private:
    KeyedCollection<SEPropItemcls> items_;
};
