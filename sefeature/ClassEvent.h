// ClassEvent: an event that a class raises to whoever holds it, the way the
// stock-feature classes pass the CAD application's events up to the window.
// Handlers run synchronously, in the order they were connected.
//
// A handler may release the object that raises the event (the window ends
// the program from inside AppEnd): Raise works on a copy of the handler list,
// so nothing of the released object is touched after a handler returns.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

template <class... Args> class ClassEvent {
public:
    using Handler = std::function<void(Args...)>;

    /// Adds a handler; returns an id for Disconnect.
    int Connect(Handler handler) {
        const int id = nextId_++;
        entries_.push_back({id, std::make_shared<Handler>(std::move(handler))});
        return id;
    }

    void Disconnect(int id) {
        std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
    }

    /// Calls every handler connected at this moment.
    void Raise(Args... args) const {
        const std::vector<Entry> snapshot = entries_;
        for (const Entry& entry : snapshot) {
            (*entry.handler)(args...);
        }
    }

private:
    struct Entry {
        int id;
        std::shared_ptr<Handler> handler;
    };
    std::vector<Entry> entries_;
    int nextId_ = 1;
};
