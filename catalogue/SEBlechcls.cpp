/*
 * Fills bend records and leaves order, keys and index checks to KeyedCollection, whose
 * CollectionError passes through to the caller.
 */
#include "catalogue/SEBlechcls.h"

std::shared_ptr<SEBlechItemcls> SEBlechcls::Add(int32_t ID, const QString& Bezeichnung,
                                                double Blechstärke, double Biegeradius,
                                                double NeutralFaktor, bool IsDef,
                                                const QString& sKey) {
    auto item = std::make_shared<SEBlechItemcls>();
    item->ID = ID;
    item->Bezeichnung = Bezeichnung;
    item->Blechstärke = Blechstärke;
    item->Biegeradius = Biegeradius;
    item->NeutralFaktor = NeutralFaktor;
    item->IsDef = IsDef;
    // The list and the caller share this one object, so later changes through the returned pointer
    // show in the list. If the key is taken, this throws and the item is dropped.
    items_.Add(item, sKey);
    return item;
}

std::shared_ptr<SEBlechItemcls> SEBlechcls::Item(const Variant& vntIndexKey) const {
    return items_.Item(vntIndexKey);
}

int32_t SEBlechcls::Count() const {
    return items_.Count();
}

void SEBlechcls::Remove(const Variant& vntIndexKey) {
    items_.Remove(vntIndexKey);
}

std::vector<std::shared_ptr<SEBlechItemcls>> SEBlechcls::NewEnum() const {
    return items_.Items();
}
