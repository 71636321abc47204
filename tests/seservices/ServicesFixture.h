// Helpers for the document-service tests: stand-in documents built from a
// few lines of JSON, and direct reads of what the stand-in stored, so that a
// test can check the document without going through the class under test.
#pragma once

#include "seservices/standin/Document.h"

#include <QString>

namespace servicestest {

/// A stand-in document read from `json` (one document object of a session
/// file). Fails the test (and returns null) when the JSON does not read.
standin::DocumentPtr MakeDocument(const char* json);

/// The property `name` of set `set` of the document, or null.
standin::PropertyPtr FindProperty(const standin::DocumentPtr& document, const QString& set,
                                  const QString& name);
/// The property set `set` of the document, or null.
standin::PropertySetPtr FindSet(const standin::DocumentPtr& document, const QString& set);

} // namespace servicestest
