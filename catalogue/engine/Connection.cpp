/*
 * Holds the provider name and the properties until Open checks them and hands the path and
 * password to Database::Open. The resulting Database is shared with whoever asks for it, and
 * whether that pointer is set is the connection's whole open state. Set the provider and
 * properties first, then call Open; Close keeps both, so the connection can be opened again.
 */
#include "catalogue/engine/Connection.h"

#include "catalogue/engine/Database.h"
#include "catalogue/engine/EngineErrors.h"

namespace engine {

namespace {

// These keys are in the trimmed, lower-case form under which setProperty stores names.
const QString DataSource = QStringLiteral("data source");
const QString DatabasePassword = QStringLiteral("jet oledb:database password");

// Only the prefix is compared, so any version after the last dot is accepted.
bool knownProvider(const QString& provider) {
    const QString p = provider.trimmed();
    return p.startsWith(QLatin1String("Microsoft.Jet.OLEDB."), Qt::CaseInsensitive) ||
           p.startsWith(QLatin1String("Microsoft.ACE.OLEDB."), Qt::CaseInsensitive);
}

DatabaseError objectOpen() {
    return DatabaseError(
        QStringLiteral("Der Vorgang ist für ein geöffnetes Objekt nicht zulässig."),
        ConnectionSource(), ObjectOpenNumber);
}

} // namespace

Connection::Connection() = default;

Connection::~Connection() = default;

// The name is not checked here; an unknown provider is reported by Open.
void Connection::setProvider(const QString& provider) {
    if (database_) {
        throw objectOpen();
    }
    provider_ = provider;
}

QString Connection::Provider() const {
    return provider_;
}

// Accepted while open too, but Open alone reads the values, so a change takes effect at the next
// Open.
void Connection::setProperty(const QString& name, const Variant& value) {
    properties_[name.trimmed().toLower()] = value;
}

Variant Connection::property(const QString& name) const {
    const auto it = properties_.find(name.trimmed().toLower());
    return it == properties_.end() ? Variant() : it->second;
}

void Connection::Open(const QString& connectionString, const QString& user, const QString& password,
                      int options) {
    if (database_) {
        throw objectOpen();
    }
    if (!connectionString.isEmpty() || !user.isEmpty() || !password.isEmpty() || options != -1) {
        throw DatabaseError(QStringLiteral("Die Verbindung wird nur über die Eigenschaften "
                                           "\"Data Source\" und \"Jet OLEDB:Database Password\" "
                                           "beschrieben."),
                            ConnectionSource(), EngineErrorNumber);
    }
    if (!knownProvider(provider_)) {
        throw DatabaseError(QStringLiteral("Der Provider wurde nicht gefunden. Er ist "
                                           "möglicherweise nicht ordnungsgemäß installiert."),
                            ConnectionSource(), ProviderNotFoundNumber);
    }
    const Variant source = property(DataSource);
    const QString path = source.isEmpty() || source.isNull() ? QString() : source.toText();
    // Stays empty when no password was set, which Database::Open can tell apart from a password
    // set to empty text.
    std::optional<QString> databasePassword;
    const Variant given = property(DatabasePassword);
    if (!given.isEmpty() && !given.isNull()) {
        databasePassword = given.toText();
    }
    // Assigned only once the call has returned: if it throws, the connection stays closed and Open
    // can be tried again.
    database_ = Database::Open(path, databasePassword);
}

int Connection::State() const {
    return database_ ? adStateOpen : adStateClosed;
}

// Gives up only this connection's reference; a holder of the pointer from database() keeps the
// Database alive. Does nothing when already closed.
void Connection::Close() {
    database_.reset();
}

std::shared_ptr<Database> Connection::database() const {
    return database_;
}

} // namespace engine
