// Base of every object of the stand-in CAD application: a table of members,
// each found by name (letter case free) or by dispatch id, with a getter (for
// property reads and method calls alike, as late-bound callers mix them) and
// an optional setter for property puts. Every call first asks the central
// fault registry (Faults.h) whether it is to fail, and is counted, so tests can
// drive failure paths and check which members were called.
//
// Collection<T> is the common shape of the object model's collections:
// "Count", "Item" by position or by name, and an enumerator.
#pragma once

#include "seservices/automation/Automation.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace standin {

using automation::DispId;
using automation::InvokeKind;
using automation::Member;
using Args = std::vector<Variant>;

class StandinObject : public automation::Object {
public:
    explicit StandinObject(QString className);

    /// Answers a late-bound call: unknown members fail with
    /// DISP_E_UNKNOWNNAME (by name) or DISP_E_MEMBERNOTFOUND (by id); an armed
    /// fault fails with its code; conversion failures of arguments become
    /// DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW.
    Variant Invoke(const Member& member, InvokeKind kind, Args& args) override;

    /// The same call without fault injection and without counting, also for
    /// the calls it makes inside the stand-in; for tests and for resolving
    /// object paths.
    Variant InvokeDirect(const Member& member, InvokeKind kind, Args& args);

    /// The kind of object ("Variables", "PropertySet", ...); faults can be
    /// armed for every object of a kind.
    const QString& ClassName() const { return className_; }
    /// The name under which a collection finds the object; empty by default.
    virtual QString ItemName() const { return {}; }

    bool HasMember(const Member& member) const;
    /// How often a member was called so far (reads and method calls; or puts).
    int CallCount(const Member& member) const;
    int PutCount(const Member& member) const;
    void ResetCallCounts();

    /// Fails as the object model would: an automation error with `code`.
    [[noreturn]] void Fail(int32_t code, const QString& description) const;

protected:
    using Getter = std::function<Variant(Args& args)>;
    /// Receives the arguments without the new value, and the new value.
    using Setter = std::function<void(Args& args, const Variant& value)>;

    /// Adds a property; `id` DISPID_UNKNOWN gives it an id of its own.
    void AddProperty(const QString& name, DispId id, Getter get, Setter put = {});
    void AddMethod(const QString& name, DispId id, Getter call);

    /// Argument `index`; fails with DISP_E_BADPARAMCOUNT when it is missing.
    const Variant& Arg(const Args& args, size_t index) const;
    static bool HasArg(const Args& args, size_t index) {
        return args.size() > index && !args[index].isEmpty();
    }

    /// A collection-valued property: the collection, or with arguments its
    /// item, as late-bound callers write doc.Models(1).
    static Variant Collect(const std::shared_ptr<StandinObject>& collection, Args& args) {
        if (args.empty()) {
            return automation::ToVariant(collection);
        }
        return collection->Invoke(Member(0), InvokeKind::PropertyGet, args);
    }

    template <class T> std::shared_ptr<T> Self() {
        return std::static_pointer_cast<T>(shared_from_this());
    }

private:
    struct Entry {
        QString name;
        DispId id;
        Getter get;
        Setter put;
        int reads = 0;
        int puts = 0;
    };
    Entry* find(const Member& member);
    const Entry* find(const Member& member) const;
    Entry& require(const Member& member);
    Variant run(Entry& entry, InvokeKind kind, Args& args);

    QString className_;
    std::vector<Entry> entries_;
    DispId nextOwnId_ = 0x70000000;
};

using StandinPtr = std::shared_ptr<StandinObject>;

/// Whether `member` names the member called `name` with id `id`: by its id
/// when it has no name, else by its name, letter case free.
inline bool NamesMember(const Member& member, const QString& name, DispId id) {
    return member.byId() ? member.id == id : member.name.compare(name, Qt::CaseInsensitive) == 0;
}

/// Wildcard match of a name: "*" any run of characters, "?" one character.
bool MatchesPattern(const QString& name, const QString& pattern, Qt::CaseSensitivity cs);

/// A collection of stand-in objects.
template <class T> class Collection : public StandinObject {
public:
    struct Shape {
        DispId count = automation::DISPID_UNKNOWN; ///< id of "Count"
        DispId item = 0;                           ///< id of "Item"
        int base = 1;                              ///< position of the first item
        Qt::CaseSensitivity names = Qt::CaseInsensitive;
    };

    Collection(QString className, Shape shape)
        : StandinObject(std::move(className)), shape_(shape) {
        AddProperty(QStringLiteral("Count"), shape_.count,
                    [this](Args&) { return Variant(static_cast<int32_t>(items.size())); });
        AddProperty(QStringLiteral("Item"), shape_.item,
                    [this](Args& args) { return automation::ToVariant(ItemFor(Arg(args, 0))); });
        AddProperty(QStringLiteral("_NewEnum"), -4, [this](Args&) {
            std::vector<Variant> all;
            for (const auto& item : items) {
                all.push_back(automation::ToVariant(item));
            }
            return Variant(std::move(all));
        });
    }

    std::vector<std::shared_ptr<T>> items;

    /// The item of that name, or null.
    std::shared_ptr<T> Find(const QString& name) const {
        for (const auto& item : items) {
            if (item->ItemName().compare(name, shape_.names) == 0) {
                return item;
            }
        }
        return nullptr;
    }

    /// The item at a position (counted from the collection's base) or of a
    /// name; fails with E_INVALIDARG when there is none.
    std::shared_ptr<T> ItemFor(const Variant& key) const {
        if (key.isNumber()) {
            const int32_t position = key.toLong() - shape_.base;
            if (position < 0 || position >= static_cast<int32_t>(items.size())) {
                Fail(automation::E_INVALIDARG,
                     QStringLiteral("Position %1 ungültig").arg(key.toLong()));
            }
            return items[static_cast<size_t>(position)];
        }
        if (!key.isString()) {
            Fail(automation::DISP_E_TYPEMISMATCH, QStringLiteral("Position oder Name erwartet"));
        }
        auto item = Find(key.toText());
        if (!item) {
            Fail(automation::E_INVALIDARG,
                 QStringLiteral("Element \"%1\" nicht gefunden").arg(key.toText()));
        }
        return item;
    }

    /// Removes an item; false when it is not in the collection.
    bool Remove(const std::shared_ptr<T>& item) {
        for (auto it = items.begin(); it != items.end(); ++it) {
            if (*it == item) {
                items.erase(it);
                return true;
            }
        }
        return false;
    }

private:
    Shape shape_;
};

} // namespace standin
