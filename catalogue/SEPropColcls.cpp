/*
 * Fills property definitions and leaves order, keys and index checks to KeyedCollection, whose
 * CollectionError passes through to the caller.
 */
#include "catalogue/SEPropColcls.h"

std::shared_ptr<SEPropItemcls> SEPropColcls::Add(const QString& PropName, const QString& SetName,
                                                 const QString& PropKey, bool IsFeb, bool IsAkt,
                                                 bool IsRead, int32_t SEPropType, ObjectRef Präfix,
                                                 const QString& sKey) {
    auto item = std::make_shared<SEPropItemcls>();
    item->PropName = PropName;
    item->SetName = SetName;
    item->PropKey = PropKey;
    item->IsFeb = IsFeb;
    item->IsAkt = IsAkt;
    item->IsRead = IsRead;
    item->SEPropType = SEPropType;
    item->Präfix = std::move(Präfix);
    // HasVal and PropVal keep their initial values here. The returned pointer refers to the stored
    // item, so a value set through it later is seen by everyone who reads the list.
    items_.Add(item, sKey);
    return item;
}

std::shared_ptr<SEPropItemcls> SEPropColcls::Item(const Variant& vntIndexKey) const {
    return items_.Item(vntIndexKey);
}

int32_t SEPropColcls::Count() const {
    return items_.Count();
}

void SEPropColcls::Remove(const Variant& vntIndexKey) {
    items_.Remove(vntIndexKey);
}

std::vector<std::shared_ptr<SEPropItemcls>> SEPropColcls::NewEnum() const {
    return items_.Items();
}
