// SEBlechcls: the ordered collection of bend-value records (BendTable),
// loaded for sheet-metal parts, plus the BlechID of the part's current bend
// record once the load has seen it. Positions count from 1; keys (the
// BlechID as decimal text) compare without regard to letter case.
#pragma once

#include "catalogue/KeyedCollection.h"
#include "catalogue/SEBlechItemcls.h"

#include <memory>
#include <vector>

class SEBlechcls {
public:
    /// BlechID of the part's current bend record; 0 until the load finds it.
    int32_t ExistID() const { return existId_; }
    void setExistID(int32_t id) { existId_ = id; }

    /// Creates an item with the given values, appends it, files it under
    /// `sKey` unless that is empty, and returns it. Throws CollectionError for
    /// a key already in use; nothing is stored then.
    std::shared_ptr<SEBlechItemcls> Add(int32_t ID, const QString& Bezeichnung, double Blechstärke,
                                        double Biegeradius, double NeutralFaktor, bool IsDef,
                                        const QString& sKey);

    /// The stored item (shared, not a copy): a number selects by position
    /// 1..Count, a text by key. Throws CollectionError otherwise.
    std::shared_ptr<SEBlechItemcls> Item(const Variant& vntIndexKey) const;
    int32_t Count() const;
    /// Removes by position or key; later items move up. Throws CollectionError.
    void Remove(const Variant& vntIndexKey);
    /// The items in list order.
    std::vector<std::shared_ptr<SEBlechItemcls>> NewEnum() const;

private:
    int32_t existId_ = 0;
    KeyedCollection<SEBlechItemcls> items_;
};
