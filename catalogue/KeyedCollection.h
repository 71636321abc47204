// KeyedCollection: the ordered list behind the catalogue's collection classes
// (SEPropColcls, SEBlechcls). Items are shared references, numbered from 1 in
// the order of adding; an item may also be filed under a text key, compared
// without regard to letter case. A numeric index selects by position, a text
// index by key, even when the text consists of digits.
//
// Bad indexes and duplicate keys throw CollectionError and leave the list as
// it was.
#pragma once

#include "app/Errors.h"
#include "app/Variant.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CollectionError : public AppError {
public:
    enum Kind : int32_t { InvalidArgument = 5, DuplicateKey = 457 };
    explicit CollectionError(Kind kind)
        : AppError(
              kind,
              kind == DuplicateKey
                  ? QStringLiteral("Dieser Schlüssel ist bereits einem Element dieser Auflistung "
                                   "zugeordnet")
                  : QStringLiteral("Ungültiger Prozeduraufruf oder ungültiges Argument"),
              QStringLiteral("Stelvarn")) {}
    Kind kind() const { return static_cast<Kind>(Number()); }
};

template <class T> class KeyedCollection {
public:
    using ItemRef = std::shared_ptr<T>;

    /// Appends `item`, filed under `key` unless the key is empty. Throws
    /// DuplicateKey when the key is in use in any letter case.
    void Add(ItemRef item, const QString& key) {
        const QString folded = key.toCaseFolded();
        if (!folded.isEmpty() && find(folded) >= 0) {
            throw CollectionError(CollectionError::DuplicateKey);
        }
        entries_.push_back({folded, std::move(item)});
    }

    /// The item at a position (1 to Count) or under a key.
    ItemRef Item(const Variant& indexKey) const { return entries_.at(indexOf(indexKey)).item; }

    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }

    /// Removes the item at a position or under a key; later items move up.
    void Remove(const Variant& indexKey) {
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(indexOf(indexKey)));
    }

    /// The items in list order (the enumerator of NewEnum).
    std::vector<ItemRef> Items() const {
        std::vector<ItemRef> items;
        items.reserve(entries_.size());
        for (const Entry& e : entries_) {
            items.push_back(e.item);
        }
        return items;
    }

private:
    struct Entry {
        QString foldedKey;
        ItemRef item;
    };

    std::ptrdiff_t find(const QString& foldedKey) const {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].foldedKey == foldedKey) {
                return static_cast<std::ptrdiff_t>(i);
            }
        }
        return -1;
    }

    /// Index into entries_ for a position or key; throws InvalidArgument.
    std::size_t indexOf(const Variant& indexKey) const {
        if (indexKey.isString()) {
            const QString folded = indexKey.toText().toCaseFolded();
            const std::ptrdiff_t i = folded.isEmpty() ? -1 : find(folded);
            if (i < 0) {
                throw CollectionError(CollectionError::InvalidArgument);
            }
            return static_cast<std::size_t>(i);
        }
        if (!indexKey.isNumber()) {
            throw CollectionError(CollectionError::InvalidArgument);
        }
        int32_t position = 0;
        try {
            position = indexKey.toLong();
        } catch (const ConversionError&) {
            throw CollectionError(CollectionError::InvalidArgument);
        }
        if (position < 1 || position > Count()) {
            throw CollectionError(CollectionError::InvalidArgument);
        }
        return static_cast<std::size_t>(position - 1);
    }

    std::vector<Entry> entries_;
};
