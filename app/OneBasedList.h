// A list numbered from 1, as the program's shared tables are (choice levels,
// dimensions, toolbar rows). Access outside 1..Count throws SubscriptError
// (error 9, "subscript out of range"), so a bad index from catalogue data
// fails at its boundary instead of reading past the end.
#pragma once

#include "app/Errors.h"

#include <vector>

class SubscriptError : public AppError {
public:
    SubscriptError()
        : AppError(9, QStringLiteral("Index außerhalb des gültigen Bereichs"),
                   QStringLiteral("Stelvarn")) {}
};

template <class T> class OneBasedList {
public:
    OneBasedList() = default;
    /// A list of `count` default elements (none for a count below 1).
    explicit OneBasedList(int count) : items_(count > 0 ? count : 0) {}

    int Count() const { return static_cast<int>(items_.size()); }
    bool isEmpty() const { return items_.empty(); }

    T& operator()(int index) { return items_.at(checked(index)); }
    const T& operator()(int index) const { return items_.at(checked(index)); }

    void Append(const T& item) { items_.push_back(item); }
    void Clear() { items_.clear(); }

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::size_t checked(int index) const {
        if (index < 1 || index > Count()) {
            throw SubscriptError();
        }
        return static_cast<std::size_t>(index - 1);
    }

    std::vector<T> items_;
};
